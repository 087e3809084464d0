// SPDX-License-Identifier: MIT
#pragma once

#include "runtime/events.h"
#include "timers/timer.h"
#include "windows/form.h"

class QFileDialog;
class QSystemTrayIcon;
class QTabWidget;

namespace forms {
class MediaPlayer;
class RichTextBox;
class WebBrowser;
} // namespace forms

namespace run {

/**
 * The component test window: a speck of a window that holds one instance of
 * each display and media component the programs need. Making it is the
 * test; twenty seconds after it has loaded it reports success and ends the
 * program.
 * @note A component that cannot be made throws RuntimeError 429 from the
 * constructor, with a detail that names the component.
 */
class Form2 : public forms::Form {
public:
    /** @param unloadForm1 unloads the start-up window if it is still loaded. */
    explicit Form2(forms::Handler unloadForm1);

    QSystemTrayIcon* cSysTray1 = nullptr;
    forms::RichTextBox* RichTextBox1 = nullptr;
    QTabWidget* SSTab1 = nullptr;
    forms::WebBrowser* WebBrowser1 = nullptr;
    forms::MediaPlayer* ActiveMovie1 = nullptr;
    QFileDialog* CommonDialog1 = nullptr;
    forms::Timer Timer1 { this, 0 };

private:
    void createComponents();
    void Timer1_Timer();

    forms::Handler m_unloadForm1;
};

} // namespace run
