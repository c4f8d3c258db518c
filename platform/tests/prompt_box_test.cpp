// The real message boxes of the prompt service, played by a timer that reads the box and
// presses a button or closes it, as the user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "prompt_box_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct Seen {
    QString picture;  // where to save a picture of the box, if anywhere
    QStringList buttons;  // left to right
    int width = 0;
    int captionWidth = 0;  // the caption in the box's bold font
};

// Asks through the real service; `press` names the button to press, empty to close the box.
int ask(unsigned flags, const QString& caption, const QString& press, Seen& seen) {
    app();
    auto old = platform::setPromptService(nullptr);
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* b : buttons) seen.buttons << b->text();
        seen.width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        seen.captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        if (!seen.picture.isEmpty()) box->grab().save(seen.picture);
        for (QAbstractButton* b : buttons)
            if (b->text() == press) return b->click();
        box->close();
    });
    const int answer = platform::MessageBox(QStringLiteral("好"), flags, nullptr, caption);
    platform::setPromptService(std::move(old));
    return answer;
}

TEST(PromptBoxes, NoAndOkInThatOrderAndClosingAnswersNo) {
    const QString caption = QStringLiteral("雁禾场地布置系统 V1.5");
    const unsigned noOk = platform::MB_NOOK | platform::MB_ICONERROR;
    Seen seen;
    seen.picture = QStringLiteral(SUITE_BUILD_DIR "/prompt_no_ok.png");
    EXPECT_EQ(ask(noOk, caption, QString(), seen), platform::IDNO);
    seen.picture.clear();
    EXPECT_EQ(seen.buttons, QStringList({QStringLiteral("否(&N)"), QStringLiteral("确定")}));
    EXPECT_EQ(ask(noOk, caption, QStringLiteral("确定"), seen), platform::IDOK);
    EXPECT_EQ(ask(noOk, caption, QStringLiteral("否(&N)"), seen), platform::IDNO);
    // Closing the other sets still answers No, or Cancel where there is one.
    EXPECT_EQ(ask(platform::MB_YESNO, caption, QString(), seen), platform::IDNO);
    EXPECT_EQ(ask(platform::MB_OKCANCEL, caption, QString(), seen), platform::IDCANCEL);
    EXPECT_EQ(ask(platform::MB_YESNOCANCEL, caption, QStringLiteral("是(&Y)"), seen), platform::IDYES);

    // Scripted prompts answer as closing does.
    platform::ScriptedPrompts scripted;
    EXPECT_EQ(scripted.ask({QStringLiteral("q"), caption, noOk}, nullptr), platform::IDNO);
}

// A one-word message would give a box narrower than its caption, which the frame would cut.
TEST(PromptBoxes, AShortMessageBoxIsAsWideAsItsCaption) {
    for (const QString& caption : {QStringLiteral("雁禾场地布置系统 V1.5"), QStringLiteral("雁禾工序排程系统 V1.5 —— 网络图")}) {
        Seen seen;
        seen.picture = QStringLiteral(SUITE_BUILD_DIR "/prompt_short.png");
        ask(platform::MB_OK, caption, QStringLiteral("确定"), seen);
        EXPECT_GE(seen.width, seen.captionWidth + 120) << caption.toStdString();
    }
}

}  // namespace
