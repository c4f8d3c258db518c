/*
 * Tests how stored file names resolve against the program folder, and how the scripted prompt
 * service answers message boxes and guarded calls.
 */
#include <gtest/gtest.h>

#include "app.h"

namespace {
TEST(StoredNames, AbsoluteOnlyForRootOrDriveColonBackslash) {
    platform::setProgramFolder("/opt/suite");
    // Only a leading slash, or a drive letter, colon and backslash, keeps a name absolute, with
    // backslashes turned into slashes; everything else, even "a:b", lands under the program
    // folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a.Plm", "/home/a.Plm"},
        {"C:\\data\\a.nwm", "C:/data/a.nwm"},
        {"Data\\a.nwm", "/opt/suite/Data/a.nwm"},
        {"Legends.dll", "/opt/suite/Legends.dll"},
        {"a:b", "/opt/suite/a:b"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(platform::resolveStoredName(in), QString(out)) << in;
}

TEST(Prompts, ScriptedAnswersAndClosingCountsAsNoOrCancel) {
    auto old = platform::setPromptService(std::make_unique<platform::ScriptedPrompts>());
    auto& p = static_cast<platform::ScriptedPrompts&>(platform::prompts());
    platform::setApplicationTitle("T");
    p.answers = {platform::IDYES};
    EXPECT_EQ(platform::MessageBox("q?", platform::MB_YESNOCANCEL), platform::IDYES);
    // Once its answers run out, the scripted service reports IDCANCEL for yes/no/cancel and IDNO
    // for yes/no.
    EXPECT_EQ(platform::MessageBox("q?", platform::MB_YESNOCANCEL), platform::IDCANCEL);
    EXPECT_EQ(platform::MessageBox("q?", platform::MB_YESNO), platform::IDNO);
    ASSERT_EQ(p.asked.size(), 3u);
    EXPECT_EQ(p.asked[0].caption, "T");
    EXPECT_FALSE(platform::runGuarded([] { throw platform::UserError("坏"); }));
    EXPECT_EQ(p.asked.back().text, QStringLiteral("坏"));
    const auto before = p.asked.size();
    // Abort makes runGuarded fail without showing any message.
    EXPECT_FALSE(platform::runGuarded([] { throw platform::Abort(); }));
    EXPECT_EQ(p.asked.size(), before);
    platform::setPromptService(std::move(old));
}
}  // namespace
