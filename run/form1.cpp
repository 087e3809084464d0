// SPDX-License-Identifier: MIT
#include "form1.h"

#include <iterator>

#include <QIcon>
#include <QPalette>

#include "controls/colors.h"
#include "runtime/shell.h"

namespace run {

namespace {

// Builds the start-up form's design in its constructor and runs a two-step flow. Clicking Command1
// swaps the instructions for a status line, starts the converter and arms Timer1 for ten seconds.
// The tick updates the status, shows the second form through the injected handler and stops the
// timer.
const QColor kWhite(0xff, 0xff, 0xff);

QString instructions()
{
    const QString lines[] = {
        QStringLiteral("Návod na inštaláciu runtime knižníc:"),
        QStringLiteral("1. Na adrese https://www.pelkar.sk/Programy.htm kliknite "),
        QStringLiteral("     na \"Všetky runtime knižnice\", čím spustíte download"),
        QStringLiteral("2. Reštartujte počítač"),
        QStringLiteral("3. Spustite inštalátor"),
        QStringLiteral("4. Do poľa Inštalovať do: vpíšte cestu k Windows adresáru"),
        QStringLiteral("5. Po inštalácii opäť reštartujte počítač"),
        QStringLiteral("6. Spustite inštalovaný program z ponuky Štart"),
    };
    // Every line ends in CR LF, the last one included, so eight lines give eight line breaks.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QIcon programIcon()
{
    QIcon icon;
    // Adds one resource image per size, 16, 32 and 48 pixels, to a single icon.
    for (int size : { 16, 32, 48 })
        icon.addFile(QStringLiteral(":/design/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

Form1::Form1(forms::Handler showForm2, CommandLine converter)
    : m_showForm2(std::move(showForm2))
    , m_converter(std::move(converter))
{
    setCaption(QStringLiteral("Pelkar Installer 2.0 - [Záverečné nastavenia]"));
    setBorderStyle(forms::vbFixedDialog);
    setControlBox(false);
    setBackColor(kWhite);
    setPicture(forms::Picture::fromResource(QStringLiteral(":/design/run-banner.bmp")));
    setIcon(programIcon());
    setClientSize(498, 356);
    setStartUpPosition(forms::vbStartUpScreen);
    placeControls();
    applyTabOrder();

    // Timer1 was made with interval 0 and stays idle until Command1_Click arms it.
    Command1.onClick = [this] { Command1_Click(); };
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

void Form1::placeControls()
{
    // The bar extends past the 498-pixel client width. The three buttons are its children, so
    // their positions are relative to it.
    Picture1.Move(0, 312, 513, 49);
    Picture1.setBackColor(forms::systemColor(forms::vbButtonFace));
    // The buttons sit 10 2/3 pixels down in the design, rounded to 11.
    Command3.Move(216, 11, 89, 25);
    Command1.Move(304, 11, 89, 25);
    Command2.Move(400, 11, 89, 25);
    // Nothing ever enables "<= Späť" and "Zrušiť": they stay greyed.
    Command3.setEnabled(false);
    Command2.setEnabled(false);

    Label1.Move(168, 8, 321, 33);
    Label1.setCaption(QStringLiteral("Pelkar Installer potrebuje pre úspešné dokončenie inštalácie vytvoriť zástupcov "
                                     "do ponuky Štart a otestovať Runtime knižnice."));
    Label2.Move(168, 48, 321, 41);
    Label2.setCaption(QStringLiteral("Pokiaľ by počas testovania runtime knižníc nastala nejaká chyba, je potrebné "
                                     "downloadnuť si nové runtime knižnice z našej domovskej stránky. Bez nich "
                                     "nepobeží inštalovaný program."));
    Text1.Move(168, 96, 321, 105);
    Text1.setText(instructions());
    Label3.Move(168, 288, 321, 17);
    // Label3 stays hidden until Command1_Click shows it as the status line.
    Label3.setVisible(false);
    for (forms::Label* label : { &Label1, &Label2, &Label3 })
        label->setBackColor(kWhite);
    // Base is the background of the editing area, so the text box matches the white form.
    QPalette white = Text1.palette();
    white.setColor(QPalette::Base, kWhite);
    Text1.setPalette(white);
}

void Form1::applyTabOrder()
{
    // Tab indexes 0 to 7 in the design: the button bar first, the status line last.
    QWidget* const order[] = { &Picture1, &Command1, &Command2, &Command3, &Label1, &Label2, &Text1, &Label3 };
    // Chains neighbours pairwise: eight widgets give seven setTabOrder calls, running from
    // Picture1 through to Label3.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::Command1_Click()
{
    Label1.setVisible(false);
    Label2.setVisible(false);
    Text1.setVisible(false);
    Label3.setVisible(true);
    Label3.setCaption(QStringLiteral("Prosím čakajte, vytvárajú sa odkazy do ponuky Štart..."));
    // Shell starts the converter without waiting for it. If Shell throws, the timer below is never
    // armed, so the second form never follows.
    forms::Shell(m_converter.program, m_converter.arguments, forms::vbNormalFocus);
    Timer1.setInterval(10000);
}

void Form1::Timer1_Timer()
{
    Label3.setCaption(QStringLiteral("Prosím čakajte, testujú sa runtime knižnice..."));
    // The timer is stopped only after m_showForm2 returns, so an exception while making the second
    // form leaves Timer1 armed.
    m_showForm2();
    Timer1.setInterval(0);
}

} // namespace run
