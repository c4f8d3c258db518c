#pragma once
// A plan canvas driven by real Qt mouse events, shared by the canvas test files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "app.h"
#include "grabhandles.h"
#include "planemap.h"
#include "rounding.h"

namespace layoutpad::testfixture {

inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "layoutpad_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// At 254 pixels per inch, 1 : 10 and 40 % a pixel is 25 map units and the 100-unit snap is
// 4 pixels, so points on multiples of 4 land on the grid exactly. The canvas is 1068 x 720.
class PlanCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        platform::setScreenPixelsPerInch(254);
        prompts = new platform::ScriptedPrompts;
        oldPrompts = platform::setPromptService(std::unique_ptr<platform::PromptService>(prompts));
        map = std::make_unique<TPlaneMap>();
        map->SetMapScale(10);
        map->SetZoom(40);
        map->Modified = false;
        map->OnAddMapAfter = [this] { ++creationsEnded; };
        map->onMapHint = [this](TQmrMapCom*, const QString& s) { hints << s; };
    }
    void TearDown() override {
        map.reset();
        platform::setPromptService(std::move(oldPrompts));
        platform::setScreenPixelsPerInch(96);
    }

    // Real mouse events through Qt, so handle routing and double clicks are exercised too.
    void send(QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF local(p.X, p.Y);
        QMouseEvent e(type, local, map->mapToGlobal(local), button, buttons, mods);
        QApplication::sendEvent(map.get(), &e);
    }
    void press(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void drag(TPoint p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void hover(TPoint p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    void click(TPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(p, mods);
        release(p, mods);
    }
    void doubleClick(TPoint p) {
        click(p);
        send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        release(p);
    }
    TGrabHandle* handle(TQmrMapCom* m, int index) {
        return static_cast<TGrabHandles*>(m->GrabHandles.get())->Handles[size_t(index + 2)].get();
    }

    std::unique_ptr<TPlaneMap> map;
    platform::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<platform::PromptService> oldPrompts;
    int creationsEnded = 0;
    QStringList hints;
};

}  // namespace layoutpad::testfixture
