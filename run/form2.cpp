// SPDX-License-Identifier: MIT
#include "form2.h"

#include <QFileDialog>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include "components/mediaplayer.h"
#include "components/richtextbox.h"
#include "components/webbrowser.h"
#include "dialogs/msgbox.h"
#include "imageformats.h"
#include "playbackcheck.h"

namespace run {

Form2::Form2(forms::Handler unloadForm1)
    : m_unloadForm1(std::move(unloadForm1))
{
    setCaption(QString());
    setBorderStyle(forms::vbFixedDialog);
    setControlBox(false);
    setClientSize(2, 2);
    setStartUpPosition(forms::vbStartUpWindowsDefault);
    createComponents();

    Timer1.onTimer = [this] { Timer1_Timer(); };
    // Armed last, so that the twenty seconds count from the moment the window has loaded.
    Timer1.setInterval(20000);
}

void Form2::createComponents()
{
    // Every component lies outside the 2 x 2 client area, so none of them is seen.
    cSysTray1 = new QSystemTrayIcon(this);
    cSysTray1->setIcon(QIcon(QStringLiteral(":/design/icon-16.png")));
    cSysTray1->setToolTip(QStringLiteral("Pelkar SystemTray ikona"));

    RichTextBox1 = new forms::RichTextBox(this);
    RichTextBox1->Move(8, 8, 100, 60);

    SSTab1 = new QTabWidget(this);
    for (int tab = 0; tab < 3; ++tab)
        SSTab1->addTab(new QWidget(SSTab1), QStringLiteral("Tab %1").arg(tab));
    SSTab1->setGeometry(8, 76, 120, 80);

    WebBrowser1 = new forms::WebBrowser(this);
    WebBrowser1->Move(8, 164, 100, 60);

    ActiveMovie1 = new forms::MediaPlayer(this);
    ActiveMovie1->Move(8, 232, 100, 60);
    requirePlayback();

    CommonDialog1 = new QFileDialog(this);
    requireImageFormats();
}

void Form2::Timer1_Timer()
{
    // Stopped first: the success box shows once, however long it stays open.
    Timer1.setInterval(0);
    m_unloadForm1();
    forms::MsgBox(QStringLiteral("Testovanie prebehlo úspešne, teraz môžete bez obáv spustiť inštalovanú aplikáciu z "
                                 "ponuky Štart"),
        forms::vbInformation, QStringLiteral("Testovanie runtime knižníc"));
    forms::End();
}

} // namespace run
