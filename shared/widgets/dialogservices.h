#pragma once
// The modal pieces that the programs' bars and dialogs open: the dialog loop itself and the
// platform's colour, font and open-picture dialogs. Tests install their own answers, so no
// test ever waits on a real modal window.
#include <QString>
#include <functional>

#include "colors.h"

class QDialog;
class QWidget;
class TFont;

struct TDialogServices {
    // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
    std::function<int(QDialog&)> Run;
    // Start at the given colour or font; true and the new value on OK.
    std::function<bool(TColor&, QWidget*)> ChooseColor;
    std::function<bool(TFont&, QWidget*)> ChooseFont;
    // A picture file to open, or empty when cancelled.
    std::function<QString(QWidget*)> ChoosePictureFile;
};

// The services in use; the real dialogs unless a test installed others.
TDialogServices& dialogServices();
// Installs services (empty members keep the real ones) and returns the previous set.
TDialogServices setDialogServices(TDialogServices s);
