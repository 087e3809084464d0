// SPDX-License-Identifier: MIT
#pragma once

#include "controls/commandbutton.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "controls/textbox.h"
#include "groupconverter.h"
#include "runtime/events.h"
#include "timers/timer.h"
#include "windows/form.h"

namespace run {

/**
 * The start-up window: the instructions, and "Pokračovať =>", which starts
 * the group converter and, ten seconds later, the component test.
 */
class Form1 : public forms::Form {
public:
    /**
     * @param showForm2 shows the component test window, loading it first if needed.
     * @param converter the group converter's fixed command line.
     */
    Form1(forms::Handler showForm2, CommandLine converter);

    forms::PictureBox Picture1 { this };
    forms::CommandButton Command3 { &Picture1, QStringLiteral("<= Späť") };
    forms::CommandButton Command1 { &Picture1, QStringLiteral("Pokračovať =>") };
    forms::CommandButton Command2 { &Picture1, QStringLiteral("Zrušiť") };
    forms::Label Label1 { this };
    forms::Label Label2 { this };
    forms::TextBox Text1 { this, true };
    forms::Label Label3 { this, QStringLiteral("Label3") };
    forms::Timer Timer1 { this, 0 };

private:
    void placeControls();
    void applyTabOrder();
    void Command1_Click();
    void Timer1_Timer();

    forms::Handler m_showForm2;
    CommandLine m_converter;
};

} // namespace run
