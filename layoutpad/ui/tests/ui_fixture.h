#pragma once
// Shared pieces of the layoutpad window and dialog tests: one application, shapes placed
// straight on a plan, and dialog services that answer without a modal wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <deque>

#include "app.h"
#include "dialogservices.h"
#include "planemapmodel.h"

namespace layoutpad::uitest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "layoutpad_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* created = new QApplication(argc, argv);
        platform::installFontSubstitutions();
        return created;
    }();
    return *a;
}

inline QString u(const char* s) { return QString::fromUtf8(s); }

// A shape of a kind from pixel a to pixel b, added to the plan unselected.
inline TQmrMapCom* addShape(TPlaneMapModel& plan, int kind, QPoint a, QPoint b) {
    plan.CreatePoints = {TPoint{a.x(), a.y()}, TPoint{a.x(), a.y()}};
    TQmrMapCom* m = plan.AddToQmrMapComs(plan.CreateMapCom(kind));
    m->TrackPoint(1, {b.x(), b.y()});
    plan.CreatePoints.clear();
    return m;
}

// Colour and font dialogs answered from queues (empty: cancelled); every other dialog is
// handed to OnRun, which plays the user and returns the result.
struct ScriptedDialogs {
    std::deque<TColor> colors;
    std::deque<QString> fonts;  // the font name chosen
    std::deque<QString> pictures;
    int colorAsks = 0;
    std::function<int(QDialog&)> OnRun;
    TDialogServices previous;

    ScriptedDialogs() {
        TDialogServices s;
        s.Run = [this](QDialog& d) { return OnRun ? OnRun(d) : 0; };
        s.ChooseColor = [this](TColor& c, QWidget*) {
            ++colorAsks;
            if (colors.empty()) return false;
            c = colors.front();
            colors.pop_front();
            return true;
        };
        s.ChooseFont = [this](TFont& f, QWidget*) {
            if (fonts.empty()) return false;
            f.SetName(fonts.front());
            fonts.pop_front();
            return true;
        };
        s.ChoosePictureFile = [this](QWidget*) {
            if (pictures.empty()) return QString();
            QString p = pictures.front();
            pictures.pop_front();
            return p;
        };
        previous = setDialogServices(std::move(s));
    }
    ~ScriptedDialogs() { setDialogServices(std::move(previous)); }
};

}  // namespace layoutpad::uitest
