#pragma once
// The modal pieces that arrowgram's dialogs open: the dialog loop itself and the platform's
// colour and font dialogs. Tests install their own answers, so no test waits on a real window.
#include <functional>

#include "colors.h"

class QDialog;
class QWidget;
class TFont;

namespace arrowgram {

struct TDialogServices {
    // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
    std::function<int(QDialog&)> Run;
    // Start at the given colour or font; true and the new value when the user confirms.
    std::function<bool(TColor&, QWidget*)> ChooseColor;
    std::function<bool(TFont&, QWidget*)> ChooseFont;
};

TDialogServices& dialogServices();
// Installs services (empty members keep the real ones) and returns the previous set.
TDialogServices setDialogServices(TDialogServices s);

}  // namespace arrowgram
