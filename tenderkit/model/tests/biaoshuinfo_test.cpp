/*
 * Checks the document settings object and its defaults file. The tests cover that each setter
 * reports a real change once and an unchanged value never, that list batches and Assign report
 * once, and that exact duplicate variable names are refused. They also cover how fresh, default
 * and zero values are laid out in a component stream and read back. Defaults-file tests use
 * temporary folders and a prompt recorder to see which messages loading and saving show.
 * FixedToday keeps the date fields predictable.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "biaoshuinfo.h"
#include "component_stream.h"
#include "modelclasses.h"
#include "modeltestutil.h"

using namespace modeltest;

namespace {

// Settings that count their change events.
struct Counted {
    // Declared before info so the day is pinned before info is constructed and takes its dates.
    FixedToday today;
    TBiaoShuInfo info;
    int events = 0;
    TBiaoShuInfo* sender = nullptr;
    // The hook records each notification and the object that sent it, so tests can check both the
    // count and the sender.
    Counted() {
        info.OnInfoChanged = [this](TBiaoShuInfo* s) {
            ++events;
            sender = s;
        };
    }
};

// Settings are stored inside a TBiaoShuInfoCom root, so the helper copies them into one before
// writing.
QByteArray bytesOf(const TBiaoShuInfo& info) {
    TBiaoShuInfoCom com;
    com.BiaoShuInfo().Assign(info);
    return streams::WriteComponent(com);
}

// Reads the bytes back with the model's registry, expecting a TBiaoShuInfoCom root.
std::unique_ptr<TBiaoShuInfoCom> readBack(const QByteArray& bytes) {
    return streams::ReadComponentAs<TBiaoShuInfoCom>(bytes, TenderkitClasses());
}

}  // namespace

TEST(Settings, EachScalarSetterNotifiesOnceForANewValueAndNotAtAllForTheSameValue) {
    using Set = std::function<void(TBiaoShuInfo&)>;
    // same sets the value a fresh object already holds; other sets a different one.
    struct Case {
        const char* name;
        Set same;
        Set other;
    };
    // The date fields take the day as a double, so the fixed day is converted once for the date
    // cases.
    const double today = DateToTDate(kToday);
    const Case cases[] = {
        {"Bold", [](auto& i) { i.ChapterFont().SetBold(0); }, [](auto& i) { i.ChapterFont().SetBold(1); }},
        {"Italic", [](auto& i) { i.ChapterFont().SetItalic(0); }, [](auto& i) { i.ChapterFont().SetItalic(1); }},
        {"StrikeThrough", [](auto& i) { i.DocumentFont().SetStrikeThrough(0); }, [](auto& i) { i.DocumentFont().SetStrikeThrough(1); }},
        {"DoubleStrikeThrough", [](auto& i) { i.DocumentFont().SetDoubleStrikeThrough(0); }, [](auto& i) { i.DocumentFont().SetDoubleStrikeThrough(1); }},
        {"ColorIndex", [](auto& i) { i.ChapterFont().SetColorIndex(1); }, [](auto& i) { i.ChapterFont().SetColorIndex(6); }},
        {"Underline", [](auto& i) { i.ChapterFont().SetUnderline(0); }, [](auto& i) { i.ChapterFont().SetUnderline(1); }},
        // A value that rounds to the stored single is the same value.
        {"Size", [](auto& i) { i.ChapterFont().SetSize(8.0000000001); }, [](auto& i) { i.ChapterFont().SetSize(10.5); }},
        {"Name", [](auto& i) { i.ChapterFont().SetName(QStringLiteral("宋体")); }, [](auto& i) { i.ChapterFont().SetName(QStringLiteral("黑体")); }},
        {"Shadow", [](auto& i) { i.DocumentFont().SetShadow(0); }, [](auto& i) { i.DocumentFont().SetShadow(1); }},
        {"Outline", [](auto& i) { i.DocumentFont().SetOutline(0); }, [](auto& i) { i.DocumentFont().SetOutline(1); }},
        {"Emboss", [](auto& i) { i.DocumentFont().SetEmboss(0); }, [](auto& i) { i.DocumentFont().SetEmboss(1); }},
        {"Engrave", [](auto& i) { i.DocumentFont().SetEngrave(0); }, [](auto& i) { i.DocumentFont().SetEngrave(1); }},
        {"TopMargin", [](auto& i) { i.PageSetup().SetTopMargin(72); }, [](auto& i) { i.PageSetup().SetTopMargin(73); }},
        {"BottomMargin", [](auto& i) { i.PageSetup().SetBottomMargin(72); }, [](auto& i) { i.PageSetup().SetBottomMargin(0); }},
        {"LeftMargin", [](auto& i) { i.PageSetup().SetLeftMargin(90); }, [](auto& i) { i.PageSetup().SetLeftMargin(56.7); }},
        {"RightMargin", [](auto& i) { i.PageSetup().SetRightMargin(90); }, [](auto& i) { i.PageSetup().SetRightMargin(91); }},
        {"PageWidth", [](auto& i) { i.PageSetup().SetPageWidth(595); }, [](auto& i) { i.PageSetup().SetPageWidth(842); }},
        {"PageHeight", [](auto& i) { i.PageSetup().SetPageHeight(842); }, [](auto& i) { i.PageSetup().SetPageHeight(595); }},
        {"Orientation", [](auto& i) { i.PageSetup().SetOrientation(0); }, [](auto& i) { i.PageSetup().SetOrientation(1); }},
        {"PaperSize", [](auto& i) { i.PageSetup().SetPaperSize(7); }, [](auto& i) { i.PageSetup().SetPaperSize(41); }},
        {"FileType", [](auto& i) { i.BasicInfo().SetFileType(0); }, [](auto& i) { i.BasicInfo().SetFileType(1); }},
        {"ProjectName", [](auto& i) { i.BasicInfo().SetProjectName(""); }, [](auto& i) { i.BasicInfo().SetProjectName(QStringLiteral("办公楼")); }},
        {"CompileMen", [](auto& i) { i.BasicInfo().SetCompileMen(""); }, [](auto& i) { i.BasicInfo().SetCompileMen("x"); }},
        {"SavePath", [](auto& i) { i.BasicInfo().SetSavePath(""); }, [](auto& i) { i.BasicInfo().SetSavePath("/tmp"); }},
        {"CompileUnit", [](auto& i) { i.BasicInfo().SetCompileUnit(""); }, [](auto& i) { i.BasicInfo().SetCompileUnit("x"); }},
        {"CreateDate", [=](auto& i) { i.BasicInfo().SetCreateDate(today); }, [=](auto& i) { i.BasicInfo().SetCreateDate(today - 1); }},
        {"EditDate", [=](auto& i) { i.BasicInfo().SetEditDate(today); }, [=](auto& i) { i.BasicInfo().SetEditDate(today + 0.5); }},
        {"PassWord", [](auto& i) { i.BasicInfo().SetPassWord(""); }, [](auto& i) { i.BasicInfo().SetPassWord("k"); }},
        {"Remark", [](auto& i) { i.BasicInfo().SetRemark(""); }, [](auto& i) { i.BasicInfo().SetRemark("x"); }},
        {"ChapterAlignment", [](auto& i) { i.SetChapterAlignment(1); }, [](auto& i) { i.SetChapterAlignment(3); }},
        {"AutoCreateChapter", [](auto& i) { i.SetAutoCreateChapter(true); }, [](auto& i) { i.SetAutoCreateChapter(false); }},
        {"SetDocFont", [](auto& i) { i.SetSetDocFont(false); }, [](auto& i) { i.SetSetDocFont(true); }},
        {"AutoReplace", [](auto& i) { i.SetAutoReplace(true); }, [](auto& i) { i.SetAutoReplace(false); }},
    };
    // Each case runs the same value first, then a new one, then the new one again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case, so counts never carry over from an earlier case.
        Counted s;
        c.same(s.info);
        EXPECT_EQ(s.events, 0);
        c.other(s.info);
        EXPECT_EQ(s.events, 1);
        EXPECT_EQ(s.sender, &s.info);
        c.other(s.info);  // the new value is now the stored one
        EXPECT_EQ(s.events, 1);
    }
}

TEST(Settings, VariableListNotifiesOncePerUpdate) {
    Counted s;
    TSysVarItem* a = s.info.BiaoShuInfos().Add();
    EXPECT_EQ(s.events, 1);
    a->SetParameterName("{A}");
    a->SetParameterName("{A}");  // unchanged
    a->SetNote(QStringLiteral("说明"));
    a->SetParameterValue("1");
    // Add, the first SetParameterName, SetNote and SetParameterValue each fired once, giving 1 + 1
    // + 1 + 1 = 4; the repeated name fired nothing.
    EXPECT_EQ(s.events, 4);
    // Between BeginUpdate and EndUpdate the adds, renames and delete are held back, and EndUpdate
    // reports them as one event.
    s.info.BiaoShuInfos().BeginUpdate();
    s.info.BiaoShuInfos().Add()->SetParameterName("{B}");
    s.info.BiaoShuInfos().Add()->SetParameterName("{C}");
    s.info.BiaoShuInfos().Delete(0);
    EXPECT_EQ(s.events, 4);
    s.info.BiaoShuInfos().EndUpdate();
    EXPECT_EQ(s.events, 5);
    // Outside a batch, a delete and a clear are one event each, giving 6 and then 7.
    s.info.BiaoShuInfos().Delete(0);
    EXPECT_EQ(s.events, 6);
    s.info.BiaoShuInfos().Clear();
    EXPECT_EQ(s.events, 7);
    EXPECT_EQ(s.info.BiaoShuInfos().Count(), 0);
}

TEST(Settings, AssignCopiesEverythingDeeplyWithExactlyOneEventEvenWhenEqual) {
    FixedToday today;
    TBiaoShuInfo source;
    source.AddVariable("{X}", "n", "v");
    source.AddVariable("{Y}", "", "w");
    source.ChapterFont().SetName(QStringLiteral("黑体"));
    source.ChapterFont().SetSize(16);
    source.DocumentFont().SetBold(1);
    source.PageSetup().SetPaperSize(41);
    source.PageSetup().SetPageWidth(500.5);
    source.BasicInfo().SetProjectName(QStringLiteral("教学楼"));
    source.BasicInfo().SetPassWord("secret");
    source.BasicInfo().SetCreateDate(40000);
    source.SetChapterAlignment(2);
    source.SetAutoCreateChapter(false);
    source.SetSetDocFont(true);
    source.SetAutoReplace(false);

    Counted target;
    // A single event for the whole copy, not one per copied field.
    target.info.Assign(source);
    EXPECT_EQ(target.events, 1);
    EXPECT_TRUE(target.info == source);
    // The copy is deep: changing it leaves the source alone.
    target.info.BiaoShuInfos().Items(0)->SetParameterValue("changed");
    EXPECT_EQ(source.BiaoShuInfos().Items(0)->ParameterValue(), "v");

    // Assigning values equal to the current ones still notifies once, unlike the scalar setters.
    Counted equal;
    TBiaoShuInfo fresh;
    equal.info.Assign(fresh);
    EXPECT_EQ(equal.events, 1);
    EXPECT_TRUE(equal.info == fresh);
}

TEST(Settings, AddVariableRefusesAnExactDuplicateWithAMessageButNotOneDifferingInCase) {
    ScopedPrompts p;
    Counted s;
    // Names differing only in case are distinct, so {name} is accepted and no message is shown.
    ASSERT_NE(s.info.AddVariable("{Name}", QStringLiteral("名称"), "A"), nullptr);
    TSysVarItem* second = s.info.AddVariable("{name}", "", "B");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ParameterName(), "{name}");
    EXPECT_TRUE(p.prompts->asked.empty());

    // An exact duplicate returns null, leaves the list at two items and shows one message.
    EXPECT_EQ(s.info.AddVariable("{Name}", "", "C"), nullptr);
    ASSERT_EQ(p.prompts->asked.size(), 1u);
    EXPECT_EQ(p.prompts->asked[0].text, QStringLiteral("文档基本参数中的参数名有重名！"));
    // Keeps only the low four bits, where the button choice sits, so other flag bits do not affect
    // the comparison with MB_OK.
    EXPECT_EQ(p.prompts->asked[0].flags & 0x0F, platform::MB_OK);
    ASSERT_EQ(s.info.BiaoShuInfos().Count(), 2);
    EXPECT_EQ(s.info.BiaoShuInfos().Items(0)->ParameterValue(), "A");  // the first one stays
}

TEST(Settings, FreshSettingsHoldTheInitialValuesWithTodayAsBothDates) {
    FixedToday today;
    TBiaoShuInfo i;
    // Both dates are the pinned day, 45000 as a day serial.
    EXPECT_EQ(i.BasicInfo().CreateDate(), 45000.0);
    EXPECT_EQ(i.BasicInfo().EditDate(), 45000.0);
    EXPECT_EQ(i.ChapterFont().Name(), QStringLiteral("宋体"));
    EXPECT_EQ(i.ChapterFont().Size(), 8.0f);
    EXPECT_EQ(i.ChapterFont().ColorIndex(), 1);
    EXPECT_EQ(i.PageSetup().PaperSize(), 7);
    EXPECT_EQ(i.ChapterAlignment(), 1);
    EXPECT_TRUE(i.AutoCreateChapter());
    EXPECT_FALSE(i.SetDocFont());
    EXPECT_TRUE(i.AutoReplace());
}

TEST(DefaultsFile, FreshDefaultsAreStoredExactlyAsWorkedOut) {
    FixedToday today;
    Bytes expected;
    // Expected stream: the TPF0 signature, the root class name and an empty component name, then
    // the initial settings.
    expected.raw("TPF0").str("TBiaoShuInfoCom").str("");
    initialSettings(expected);
    expected.hex("00 00");  // end of properties, no children
    // Compared as spaced hex so that a mismatch shows which byte differs.
    EXPECT_EQ(streams::WriteComponent(TBiaoShuInfoCom()).toHex(' '), expected.b.toHex(' '));
}

TEST(DefaultsFile, ValuesAtTheirDefaultOrZeroAreLeftOutAndReadBackAsTheirInitialValue) {
    FixedToday today;
    // entry is a byte string searched for anywhere in the stream; written says whether it must
    // appear; readBackAs checks the value after reading back.
    struct Case {
        const char* what;
        std::function<void(TBiaoShuInfo&)> set;
        QByteArray entry;  // stored name
        bool written;
        std::function<bool(const TBiaoShuInfo&)> readBackAs;
    };
    // Zeros, empty strings and default values are left out and come back as the initial values.
    // For example, a zero top margin reads back as 72 and an empty ParameterName as {}. FileType
    // 0, ChapterAlignment 0, ChapterFont.ColorIndex 0 and AutoReplace off are written.
    const Case cases[] = {
        {"empty ParameterName", [](auto& i) { i.BiaoShuInfos().Add()->SetParameterName(""); },
         "ParameterName", false, [](auto& i) { return i.BiaoShuInfos().Items(0)->ParameterName() == "{}"; }},
        {"zero top margin", [](auto& i) { i.PageSetup().SetTopMargin(0); }, "PageSetup.TopMargin", false,
         [](auto& i) { return i.PageSetup().TopMargin() == 72; }},
        {"zero left margin", [](auto& i) { i.PageSetup().SetLeftMargin(0); }, "PageSetup.LeftMargin", false,
         [](auto& i) { return i.PageSetup().LeftMargin() == 90; }},
        {"zero page width", [](auto& i) { i.PageSetup().SetPageWidth(0); }, "PageSetup.PageWidth", false,
         [](auto& i) { return i.PageSetup().PageWidth() == 595; }},
        {"zero page height", [](auto& i) { i.PageSetup().SetPageHeight(0); }, "PageSetup.PageHeight", false,
         [](auto& i) { return i.PageSetup().PageHeight() == 842; }},
        {"zero font size", [](auto& i) { i.ChapterFont().SetSize(0); }, "ChapterFont.Size", false,
         [](auto& i) { return i.ChapterFont().Size() == 8.0f; }},
        {"empty font name", [](auto& i) { i.DocumentFont().SetName(""); }, "DocumentFont.Name", false,
         [](auto& i) { return i.DocumentFont().Name() == QStringLiteral("宋体"); }},
        {"FileType 0", [](auto&) {}, "BasicInfo.FileType", true, [](auto& i) { return i.BasicInfo().FileType() == 0; }},
        {"ChapterAlignment 1", [](auto&) {}, "ChapterAlignment", false, [](auto& i) { return i.ChapterAlignment() == 1; }},
        {"ChapterAlignment 0", [](auto& i) { i.SetChapterAlignment(0); }, "ChapterAlignment", true,
         [](auto& i) { return i.ChapterAlignment() == 0; }},
        {"AutoCreateChapter", [](auto&) {}, "AutoCreateChapter", false, [](auto& i) { return i.AutoCreateChapter(); }},
        {"AutoReplace off", [](auto& i) { i.SetAutoReplace(false); }, "AutoReplace", true, [](auto& i) { return !i.AutoReplace(); }},
        {"SetDocFont", [](auto&) {}, "SetDocFont", false, [](auto& i) { return !i.SetDocFont(); }},
        {"ColorIndex 1", [](auto&) {}, "ColorIndex", false, [](auto& i) { return i.ChapterFont().ColorIndex() == 1; }},
        {"ColorIndex 0", [](auto& i) { i.ChapterFont().SetColorIndex(0); }, "ChapterFont.ColorIndex", true,
         [](auto& i) { return i.ChapterFont().ColorIndex() == 0; }},
        {"PaperSize 7", [](auto&) {}, "PaperSize", false, [](auto& i) { return i.PageSetup().PaperSize() == 7; }},
        {"Orientation 0", [](auto&) {}, "Orientation", false, [](auto& i) { return i.PageSetup().Orientation() == 0; }},
        {"empty password", [](auto&) {}, "PassWord", false, [](auto& i) { return i.BasicInfo().PassWord().isEmpty(); }},
    };
    // The search is a substring test, so an unqualified entry such as ColorIndex or PaperSize
    // checks that no property by that name is written at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBiaoShuInfo info;
        c.set(info);
        const QByteArray bytes = bytesOf(info);
        EXPECT_EQ(bytes.contains(c.entry), c.written);
        // readBack builds a new object, so whatever the stream leaves out comes from the
        // constructor.
        EXPECT_TRUE(c.readBackAs(readBack(bytes)->BiaoShuInfo()));
    }
}

TEST(DefaultsFile, ConfirmedDefaultsAreSavedAndLoadedBackAndAMissingFileGivesInitialValues) {
    FixedToday today;
    ScopedPrompts p;
    QTemporaryDir dir;
    const QString name = dir.filePath("BshIni.Dll");
    // A missing file gives initial settings, and loading does not create the file.
    auto missing = LoadDefaults(name);
    EXPECT_TRUE(missing->BiaoShuInfo() == TBiaoShuInfo());
    EXPECT_FALSE(QFile::exists(name));

    // Defaults with a variable, a font name, an orientation and a unit, so the round trip covers
    // several groups.
    TBiaoShuInfoCom defaults;
    defaults.BiaoShuInfo().AddVariable(QStringLiteral("{工程名称}"), QStringLiteral("工程"), QStringLiteral("综合楼"));
    defaults.BiaoShuInfo().ChapterFont().SetName(QStringLiteral("黑体"));
    defaults.BiaoShuInfo().PageSetup().SetOrientation(1);
    defaults.BiaoShuInfo().BasicInfo().SetCompileUnit(QStringLiteral("第一建筑公司"));
    // Saving and then loading must give equal settings without any message.
    SaveDefaults(defaults, name);
    auto back = LoadDefaults(name);
    EXPECT_TRUE(back->BiaoShuInfo() == defaults.BiaoShuInfo());
    EXPECT_TRUE(p.prompts->asked.empty());
}

TEST(DefaultsFile, AnUnreadableFileOrOneOfAnotherRootIsReportedOnceAndGivesInitialValues) {
    FixedToday today;
    biaoshuini::TBiaoShuIni older;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Three bad inputs: bytes that are no stream, a valid stream cut to its first 40 bytes, and a
    // stream whose root is the older TBiaoShuIni form.
    const Case cases[] = {
        {"not a stream", "MZ\x90"},
        {"truncated", streams::WriteComponent(TBiaoShuInfoCom()).left(40)},
        {"the older form", streams::WriteComponent(older)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Prompts, folder and file are made per case, so each case sees only its own message.
        ScopedPrompts p;
        QTemporaryDir dir;
        const QString name = dir.filePath("BshIni.Dll");
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Loading falls back to initial settings and shows exactly one message mentioning 初始设置.
        auto loaded = LoadDefaults(name);
        EXPECT_TRUE(loaded->BiaoShuInfo() == TBiaoShuInfo());
        ASSERT_EQ(p.prompts->asked.size(), 1u);
        EXPECT_TRUE(p.prompts->asked[0].text.contains(QStringLiteral("初始设置")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);  // left alone until the dialog is next confirmed
    }
}

TEST(DefaultsFile, ASaveThatCannotBeWrittenSaysWhyAndCreatesNothing) {
    QTemporaryDir dir;
    // missing-folder does not exist inside the temporary folder, so opening the save file fails.
    const QString name = dir.filePath("missing-folder/BshIni.Dll");
    try {
        SaveDefaults(TBiaoShuInfoCom(), name);
        ADD_FAILURE() << "saved";
    } catch (const platform::UserError& e) {
        // The message must start with the file-name line; the reason after it is not checked.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("不能写入文件“%1”").arg(name)));
    }
    // The failed save leaves no file behind.
    EXPECT_FALSE(QFile::exists(name));
}

TEST(Registry, KnowsTheStoredClassesAndTheOlderDefaultsForm) {
    const auto& classes = TenderkitClasses();
    // Five stored class names must resolve; TBSystemSet is not among those checked here.
    for (const char* name : {"TBiaoShuInfo", "TBiaoShuInfoCom", "TQMRTreeDoc", "TQMRBiaoShu", "TBiaoShuIni"})
        EXPECT_NE(classes.FindClass(name), nullptr) << name;
    // The older form keeps its own shape: its settings sit at the top level.
    biaoshuini::TBiaoShuIni older;
    older.BiaoShuInis.Add()->ParameterName = "{A}";
    // A round trip of the older form through the same registry keeps its variable list.
    auto back = streams::ReadComponentAs<biaoshuini::TBiaoShuIni>(streams::WriteComponent(older), classes);
    ASSERT_EQ(back->BiaoShuInis.Count(), 1);
    EXPECT_EQ(back->BiaoShuInis.Items(0)->ParameterName, "{A}");
    // The older form writes its settings at the top level under dotted names such as
    // ChapterFont.Size.
    EXPECT_TRUE(streams::WriteComponent(older).contains("ChapterFont.Size"));
}
