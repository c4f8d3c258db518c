/*
 * Keeps one process-wide set of dialog callbacks, built on first use from the real Qt dialogs.
 * Code reaches the set through dialogServices(), and tests replace it through setDialogServices().
 * A replacement fills any empty member from a fresh real set, so every member stays callable. The
 * call returns the set that was in use before, so a test can restore it.
 */
#include "dialogservices.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>

#include "canvas.h"
#include "graphics.h"

namespace {

TDialogServices realServices() {
    TDialogServices s;
    s.Run = [](QDialog& d) { return d.exec(); };
    s.ChooseColor = [](TColor& c, QWidget* parent) {
        const QColor chosen = QColorDialog::getColor(toQColor(c), parent);
        if (!chosen.isValid()) return false;
        c = fromQColor(chosen);
        return true;
    };
    s.ChooseFont = [](TFont& f, QWidget* parent) {
        bool ok = false;
        QFont start = toQFont(f);
        // QFont ignores a point size below 1, so a zero or negative size starts the dialog at 1.
        start.setPointSize(std::max(1, f.Size()));
        const QFont chosen = QFontDialog::getFont(&ok, start, parent);
        if (!ok) return false;
        f.SetName(chosen.family());
        // A font sized in pixels reports pointSize -1; in that case the old size is kept.
        if (chosen.pointSize() > 0) f.SetSize(chosen.pointSize());
        // Styles are rebuilt only from the chosen font, so any style left unset there is cleared.
        TFontStyles st = 0;
        if (chosen.bold()) st |= fsBold;
        if (chosen.italic()) st |= fsItalic;
        if (chosen.underline()) st |= fsUnderline;
        if (chosen.strikeOut()) st |= fsStrikeOut;
        f.SetStyle(st);
        return true;
    };
    s.ChoosePictureFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QString(), QString(),
            QStringLiteral("所有图片 (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG 图像 (*.jpg *.jpeg);;"
                           "位图 (*.bmp);;图标 (*.ico);;图元文件 (*.emf *.wmf)"));
    };
    return s;
}

TDialogServices& current() {
    // This function-local static is built from the real dialogs on the first call only.
    static TDialogServices s = realServices();
    return s;
}

}  // namespace

TDialogServices& dialogServices() { return current(); }

TDialogServices setDialogServices(TDialogServices s) {
    TDialogServices previous = current();
    const TDialogServices real = realServices();
    if (!s.Run) s.Run = real.Run;
    if (!s.ChooseColor) s.ChooseColor = real.ChooseColor;
    if (!s.ChooseFont) s.ChooseFont = real.ChooseFont;
    if (!s.ChoosePictureFile) s.ChoosePictureFile = real.ChoosePictureFile;
    current() = std::move(s);
    return previous;
}
