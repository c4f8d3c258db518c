/*
 * Builds the about box from each program's info and checks its texts, font, three credits,
 * 32-pixel icon and default OK button. It saves a screenshot under the build directory, then
 * clicks OK and expects the box accepted and hidden.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "aboutbox.h"
#include "app.h"
#include "qtapp.h"

namespace {

TEST(AboutBox, ShowsEachProgramsTitleVersionAndTheOkButton) {
    QApplication& app = testApp();
    // Sets the application's title once, before any box is built; both cases run under it.
    platform::initApplication(app, QStringLiteral("雁禾场地布置系统 V1.5"));
    struct Case {
        TAboutInfo info;
        const char* product;
        const char* version;
        const char* png;
    };
    const Case cases[] = {{layoutpadAboutInfo(), "雁禾场地布置系统", "版本 V1.5", "about_layoutpad.png"},
                          {arrowgramAboutInfo(), "工序排程与管理系统", "版本 V3.0", "about_arrowgram.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        TAboutBox box(c.info);
        EXPECT_EQ(box.windowTitle(), "关于系统...");
        EXPECT_EQ(box.ProductName->text(), QString::fromUtf8(c.product));
        EXPECT_EQ(box.ProductName->font().family(), "宋体");
        EXPECT_EQ(box.Version->text(), QString::fromUtf8(c.version));
        EXPECT_EQ(box.Credits.size(), 3);
        EXPECT_EQ(box.ProgramIcon->size(), QSize(32, 32));
        EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
        EXPECT_EQ(box.OKButton->text(), "OK");
        EXPECT_TRUE(box.OKButton->isDefault());

        box.show();
        QApplication::processEvents();
        const QString out = QStringLiteral(SUITE_BUILD_DIR "/screens/");
        // Creates the screens folder if it is missing, so the save below can succeed in a fresh
        // build tree.
        QDir().mkpath(out);
        EXPECT_TRUE(box.grab().save(out + QString::fromUtf8(c.png)));

        // OK closes the box with the OK result.
        box.OKButton->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_FALSE(box.isVisible());
    }
}

}  // namespace
