// SPDX-License-Identifier: MIT
// The busy indication and the error reporter of the main window.
#include "dialogs/msgbox.h"
#include "errors/runtimeerror.h"
#include "runtime/app.h"
#include "shell/frmhlavne.h"

namespace viewer {

namespace {

// One row for each runtime error number: the message text and the icon added to vbOKOnly.
struct ErrorMessage {
    int number;
    const char* text;
    int icon;
};

// showErrorMessage searches this table in order. An error number not listed falls through to the
// generic message.
const ErrorMessage kErrorMessages[] = {
    { forms::FileNotFound,
        "Vybratý súbor neexistuje! Skontrolujte, či ste ho neodstránili, nepresunuli, alebo nepremenovali!",
        forms::vbExclamation },
    { forms::DeviceUnavailable, "Zariadenie nie je pripravené!", forms::vbCritical },
    { forms::PathNotFound,
        "Nenašla sa cesta k zvolenému adresáru! Skontrolujte priečinky audio/video súborov a obrázkov v "
        "nastaveniach!",
        forms::vbCritical },
    { forms::InvalidPicture, "Súbor má nesprávny formát!", forms::vbExclamation },
};

} // namespace

void frmHlavne::Praca()
{
    // A disabled Kontrolka shows its busy picture and takes no clicks.
    Kontrolka.setEnabled(false);
}

void frmHlavne::Pokoj()
{
    Kontrolka.setEnabled(true);
}

void showErrorMessage(const forms::RuntimeError& error)
{
    for (const ErrorMessage& message : kErrorMessages) {
        if (message.number == error.number()) {
            forms::MsgBox(
                QString::fromUtf8(message.text), forms::vbOKOnly | message.icon, QStringLiteral("Chyba načítania!"));
            return;
        }
    }
    // An unlisted error gets the generic text under the application's title instead of the
    // load-error caption.
    forms::MsgBox(QStringLiteral("Neznáma chyba!"), forms::vbOKOnly | forms::vbCritical, forms::App::Title());
}

void frmHlavne::ChyboveHlasenia(const forms::RuntimeError& error)
{
    Praca();
    showErrorMessage(error);
    // Re-enables the indicator even when the caller had set it busy, as Form_Load does before it
    // reaches its own Pokoj.
    Pokoj();
}

} // namespace viewer
