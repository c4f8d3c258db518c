#include <gtest/gtest.h>

#include "app.h"
#include "messages.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(EngineMessages, EveryFormTheUserCanMeetReadsInChinese) {
    const std::pair<const char*, const char*> cases[] = {
        {"Invalid stream format", "文件格式无效"},
        {"Stream read error", "读取数据出错，数据不完整"},
        {"Stream write error", "写入数据出错"},
        {"Class TQMRNetwork not found", "文件中有本程序不认识的对象类型\n（类名：“TQMRNetwork”）"},
        {"Class  not found", "文件中有本程序不认识的对象类型\n（类名：“”）"},
        {"Invalid property path", "属性路径无效"},
        {"Invalid property value", "属性值无效"},
        {"Property is read-only", "属性是只读的"},
        {"Property does not exist", "属性不存在"},
        {"Error reading TQMRNetwork.Works: Error reading TFont.Color: Stream read error",
         "读取网络图中的字体时出错：读取数据出错，数据不完整\n（出错位置：TQMRNetwork.Works > TFont.Color）"},
        {"A component named Net1 already exists", "名为“Net1”的组件已经存在"},
        {"A class named TFoo already exists", "名为“TFoo”的类已经存在"},
        {"List index out of bounds (7)", "列表索引越界（7）"},
        {"Cannot create file \"/data/a.nwm\". 磁盘空间不足", "无法创建文件“/data/a.nwm”。磁盘空间不足"},
        {"Cannot open file \"/data/a.nwm\". No such file or directory",
         "无法打开文件“/data/a.nwm”。文件或文件夹不存在"},
        {"Unknown picture file extension (.xyz)", "不能识别的图片文件扩展名（.xyz）"},
        {"Metafile is not valid", "图元文件无效"},
        {"'1a' is not a valid integer value", "“1a”不是有效的整数"},
        {"Permission denied", "没有访问权限"},
        // Not a form: as it is.
        {"文件已损坏或不完整，无法打开！", "文件已损坏或不完整，无法打开！"},
        {"Invalid stream format!", "Invalid stream format!"},
    };
    for (const auto& [english, chinese] : cases) EXPECT_EQ(platform::EngineMessageText(u(english)), u(chinese)) << english;
}

// A reading error says first, in Chinese, what could not be read; the engine's class and
// property names follow only in a detail line.
TEST(EngineMessages, AReadingErrorNamesWhatCouldNotBeReadInChinese) {
    const std::pair<const char*, const char*> cases[] = {
        {"Error reading TQMRNetwork.Nodes: Error reading TNodeItem.NewID: Stream read error",
         "读取网络图中的节点时出错：读取数据出错，数据不完整\n（出错位置：TQMRNetwork.Nodes > TNodeItem.NewID）"},
        {"Error reading TQMRNetwork.Works: Error reading TWorkItem.Name: Invalid property value",
         "读取网络图中的工作时出错：属性值无效\n（出错位置：TQMRNetwork.Works > TWorkItem.Name）"},
        {"Error reading TQMRBiaoShu.DocFiles: Error reading TDocFileItem.Data: Stream read error",
         "读取标书中的章节时出错：读取数据出错，数据不完整\n（出错位置：TQMRBiaoShu.DocFiles > TDocFileItem.Data）"},
        {"Error reading TBiaoShuInfo.项目名称: Property does not exist",
         "读取标书设置时出错：属性不存在\n（出错位置：TBiaoShuInfo.项目名称）"},
        {"Error reading TQMRBiaoShu.DocFiles: Class TDocFileItemX not found",
         "读取标书时出错：文件中有本程序不认识的对象类型\n（类名：“TDocFileItemX”）\n（出错位置：TQMRBiaoShu.DocFiles）"},
        // An object the table does not know, named from the file with a control character.
        {"Error reading \x0bS1.Nope: Property does not exist", "读取数据时出错：属性不存在\n（出错位置：?S1.Nope）"},
    };
    for (const auto& [english, chinese] : cases) {
        const QString text = platform::EngineMessageText(u(english));
        EXPECT_EQ(text, u(chinese)) << english;
        EXPECT_FALSE(text.section(u'\n', 0, 0).contains(u'T')) << english;  // no class name in the first line
    }
}

TEST(EngineMessages, NamesQuotedFromAFileShowNoControlCharacters) {
    // A damaged file's class name, an object name holding ": ", and a reordering mark.
    EXPECT_EQ(platform::EngineMessageText(QStringLiteral("Class T\x01\x1b[2J\x7f\u0085X not found")),
              u("文件中有本程序不认识的对象类型\n（类名：“T??[2J??X”）"));
    EXPECT_EQ(platform::EngineMessageText(u("Error reading a: b.Color: Invalid property value")),
              u("读取数据时出错：属性值无效\n（出错位置：a: b.Color）"));
    EXPECT_EQ(platform::EngineMessageText(QStringLiteral("Class \u202eabc not found")), u("文件中有本程序不认识的对象类型\n（类名：“?abc”）"));
    // A value holding a placeholder of the Chinese stays as it is.
    EXPECT_EQ(platform::EngineMessageText(u("Cannot assign a %2 to a X")), u("不能把 %2 赋给 X"));
}

TEST(EngineMessages, AWindowsMessageKeepsItsSentenceAndGetsAChineseDetail) {
    EXPECT_EQ(platform::ChineseMessage(u("不能打开网络图文件“a.nwm”。\n\nInvalid stream format")),
              u("不能打开网络图文件“a.nwm”。\n\n文件格式无效"));
    EXPECT_EQ(platform::ChineseMessage(u("无法打开文件“a.txt”：No such file or directory")),
              u("无法打开文件“a.txt”：文件或文件夹不存在"));
    EXPECT_EQ(platform::ChineseMessage(u("输入的内容不是有效的整数。\r\n'' is not a valid integer value")),
              u("输入的内容不是有效的整数。\r\n“”不是有效的整数"));
    // The platform's own line break stays.
    EXPECT_EQ(platform::ChineseMessage(u("要删除吗?\r   删除后不能恢复！")), u("要删除吗?\r   删除后不能恢复！"));
    // A file name that only ends like a system text is no system text.
    EXPECT_EQ(platform::ChineseMessage(u("找不到“Permission denied”")), u("找不到“Permission denied”"));
    EXPECT_EQ(platform::ChineseMessage(QStringLiteral("坏\x07文件")), u("坏?文件"));

    // Every message box gets this: what the window shows, the engine's text in Chinese.
    auto old = platform::setPromptService(std::make_unique<platform::ScriptedPrompts>());
    auto& p = static_cast<platform::ScriptedPrompts&>(platform::prompts());
    platform::runGuarded([] { throw platform::UserError(QStringLiteral("Class TX not found")); });
    platform::MessageBox(u("不能保存。\nStream write error"), platform::MB_OK);
    ASSERT_EQ(p.asked.size(), 2u);
    EXPECT_EQ(p.asked[0].text, u("文件中有本程序不认识的对象类型\n（类名：“TX”）"));
    EXPECT_EQ(p.asked[1].text, u("不能保存。\n写入数据出错"));
    platform::setPromptService(std::move(old));
}

}  // namespace
