/*
 * Keeps one process-wide set of modal-dialog services, first filled with the real Qt dialog loop,
 * colour picker and font picker. dialogServices hands out that set by reference, and
 * setDialogServices swaps it and returns the set it replaced, so a caller can put it back later.
 * Any member left empty in the new set is filled from a freshly built real set, so each member
 * stays callable.
 */
#include "netdialogservices.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <algorithm>

#include "canvas.h"
#include "graphics.h"

namespace arrowgram {

namespace {

TDialogServices realServices() {
    TDialogServices s;
    s.Run = [](QDialog& d) { return d.exec(); };
    // Returns false and leaves the colour untouched when the user cancels, because the dialog then
    // gives an invalid QColor.
    s.ChooseColor = [](TColor& c, QWidget* parent) {
        const QColor chosen = QColorDialog::getColor(toQColor(c), parent);
        if (!chosen.isValid()) return false;
        c = fromQColor(chosen);
        return true;
    };
    s.ChooseFont = [](TFont& f, QWidget* parent) {
        bool ok = false;
        QFont start = toQFont(f);
        // The font dialog needs a positive point size, so a stored size of 0 or below starts the
        // dialog at 1.
        start.setPointSize(std::max(1, f.Size()));
        const QFont chosen = QFontDialog::getFont(&ok, start, parent);
        if (!ok) return false;
        f.SetName(chosen.family());
        // A font with a pixel size reports a point size of -1; then the stored size is kept.
        if (chosen.pointSize() > 0) f.SetSize(chosen.pointSize());
        // The style is rebuilt from the four flags alone, so any other bits in the old style are
        // cleared.
        TFontStyles st = 0;
        if (chosen.bold()) st |= fsBold;
        if (chosen.italic()) st |= fsItalic;
        if (chosen.underline()) st |= fsUnderline;
        if (chosen.strikeOut()) st |= fsStrikeOut;
        f.SetStyle(st);
        return true;
    };
    return s;
}

TDialogServices& current() {
    // Built on first use; every later call returns the same object.
    static TDialogServices s = realServices();
    return s;
}

}  // namespace

TDialogServices& dialogServices() { return current(); }

TDialogServices setDialogServices(TDialogServices s) {
    // Copied before the replacement so the caller gets the old set back whole.
    TDialogServices previous = current();
    const TDialogServices real = realServices();
    if (!s.Run) s.Run = real.Run;
    if (!s.ChooseColor) s.ChooseColor = real.ChooseColor;
    if (!s.ChooseFont) s.ChooseFont = real.ChooseFont;
    current() = std::move(s);
    return previous;
}

}  // namespace arrowgram
