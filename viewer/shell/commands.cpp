// SPDX-License-Identifier: MIT
// The window's own commands (help, about, settings, exit, close, minimise)
// and its hidden extras.
#include "dialogs/msgbox.h"
#include "runtime/app.h"
#include "runtime/events.h"
#include "shell/frmhlavne.h"
#include "viewer.h"

namespace viewer {

namespace {

const QString kHelpPage = QStringLiteral("https://www.pelkar.sk/Data/Programy/Help/Viewer/Uvod.htm");

} // namespace

void frmHlavne::B3_Click()
{
    Praca();
    // Not modal: a second click only brings the open dialog, with its edits, to the front.
    m_app.nastavenia.Show();
    Pokoj();
}

void frmHlavne::B4_Click()
{
    Praca();
    m5_Click();
    forms::MsgBox(QStringLiteral("Ak chcete prezerať pomocníka, musíte sa pripojiť na Internet"), forms::vbInformation,
        QStringLiteral("Pelkar On-line Help"));
    Web.Navigate(kHelpPage);
    Pokoj();
}

void frmHlavne::B5_Click()
{
    Praca();
    m5_Click();
    Web.Navigate(forms::App::Path() + QStringLiteral("/About.htm"));
    Pokoj();
}

void frmHlavne::B6_Click()
{
    forms::End();
}

void frmHlavne::ClsBtn_Click()
{
    forms::End();
}

void frmHlavne::Form_QueryUnload(bool& cancel)
{
    // Unloading the main window would leave the program running without it.
    cancel = true;
    ClsBtn_Click();
}

void frmHlavne::Min_Click()
{
    Praca();
    setWindowState(forms::vbMinimized);
    Pokoj();
}

void frmHlavne::Kontrolka_Click()
{
    Praca();
    Check1.setValue(forms::vbChecked);
}

void frmHlavne::Rezim_Click()
{
    if (Check1.Value() != forms::vbChecked)
        return;
    Command1.setVisible(true);
    Pokoj();
}

void frmHlavne::Command1_Click()
{
    Praca();
    m_app.tajne.Show();
    Command1.setVisible(false);
    Pokoj();
}

} // namespace viewer
