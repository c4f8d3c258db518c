/*
 * Tests TIniFile against files in temporary folders: values are written as GBK bytes on CR LF
 * lines, sections and keys are read in any case with defaults, and edits keep the rest of the
 * file. readAll and writeAll handle raw bytes so each check sees the exact layout.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "codec.h"
#include "ini.h"

namespace {
// An unopenable file yields empty bytes, so a missing file fails the comparisons instead of
// crashing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

TEST(IniFile, WritesGbkBytesInProfileLayout) {
    QTemporaryDir dir;
    const QString path = dir.filePath("OpenPlaneMap.Ini");
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("OpenFile", "File0", "C:\\图\\a.Plm"));
    ASSERT_TRUE(ini.WriteInteger("OpenFile", "File1", -5));
    ASSERT_TRUE(ini.WriteString("RunInfo", "Color", "255"));
    // 图 becomes its two GBK bytes cd bc, and sections appear in the order they were first written.
    const QByteArray expected = QByteArray("[OpenFile]\r\nFile0=C:\\") +
                                QByteArray::fromHex("cdbc") + "\\a.Plm\r\nFile1=-5\r\n" +
                                "[RunInfo]\r\nColor=255\r\n";
    EXPECT_EQ(readAll(path), expected);
}

TEST(IniFile, ReadsWithProfileRules) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    writeAll(path, QByteArray("; comment\r\n[OpenFile]\r\n  FILE0 =  ") +
                       gbk::encode(QStringLiteral("宋体.nwm")) + "  \r\nn=$1F\r\nbad=12x\n[Other]\nFile0=no\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("openfile", "file0", "d"), QStringLiteral("宋体.nwm"));
    // $1F is read as hexadecimal, so 0x1F gives 31.
    EXPECT_EQ(ini.ReadInteger("OpenFile", "n", 0), 31);
    // 12x is not a whole integer, so the default 7 is returned.
    EXPECT_EQ(ini.ReadInteger("OpenFile", "bad", 7), 7);
    EXPECT_EQ(ini.ReadString("OpenFile", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Missing", "File0", "d"), "d");
    EXPECT_EQ(ini.ReadSection("OpenFile"), (QStringList{"FILE0", "n", "bad"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
}

TEST(IniFile, AWriteKeepsOtherSectionsKeysAndComments) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    writeAll(path, "; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("a", "Y", " 20 "));
    ASSERT_TRUE(ini.WriteString("A", "w", "4"));
    // Y matches the existing y, which is replaced in place with its value trimmed to 20; the new w
    // follows the section's last key, before the blank line.
    EXPECT_EQ(readAll(path), QByteArray("; keep me\r\n[A]\r\nx=1\r\ny=20\r\nw=4\r\n\r\n[B]\r\nz=3\r\n"));
    ASSERT_TRUE(ini.DeleteKey("B", "z"));
    ASSERT_TRUE(ini.EraseSection("A"));
    // Erasing A also drops its trailing blank line.
    EXPECT_EQ(readAll(path), QByteArray("; keep me\r\n[B]\r\n"));
}

TEST(IniFile, AKeyInASecondSectionOfTheSameNameIsChangedWhereItIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    writeAll(path, "[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n");
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("A", "y", "3"));
    ASSERT_TRUE(ini.WriteString("A", "z", "4"));
    // y exists only in the later [a], so it is changed there, while the new z goes to the first
    // [A].
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\nx=1\r\nz=4\r\n[B]\r\n[a]\r\ny=3\r\n"));
    EXPECT_EQ(ini.ReadString("A", "y", "d"), "3");
}

TEST(IniFile, MissingFileReadsDefaults) {
    TIniFile ini("/nonexistent/dir/none.ini");
    EXPECT_EQ(ini.ReadInteger("S", "k", 42), 42);
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
}
}  // namespace
