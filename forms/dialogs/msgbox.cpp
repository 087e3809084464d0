// SPDX-License-Identifier: MIT
#include "dialogs/msgbox.h"

#include <vector>

#include <QMessageBox>

#include "runtime/app.h"

namespace forms {

namespace {

// The function-local static holds the seam, which starts empty, so MsgBox shows the real box until
// a seam is set.
std::function<int(const MsgBoxCall&)>& seam()
{
    static std::function<int(const MsgBoxCall&)> function;
    return function;
}

QMessageBox::Icon iconFor(int buttons)
{
    // Bits 0x70 choose the icon. For example, vbYesNo | vbQuestion = 36, and 36 & 0x70 = 32 gives
    // Question; a sum such as 80 (16 + 64) gets no icon.
    switch (buttons & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    MsgBoxResult result;
};

std::vector<ButtonChoice> buttonsFor(int buttons)
{
    using B = QMessageBox;
    // Only the low three bits choose the buttons, so 36 & 0x7 = 4 gives Yes and No; the values 6
    // and 7 fall back to OK alone.
    switch (buttons & 0x7) {
    case vbOKCancel:
        return { { B::Ok, vbOK }, { B::Cancel, vbCancel } };
    case vbAbortRetryIgnore:
        return { { B::Abort, vbAbort }, { B::Retry, vbRetry }, { B::Ignore, vbIgnore } };
    case vbYesNoCancel:
        return { { B::Yes, vbYes }, { B::No, vbNo }, { B::Cancel, vbCancel } };
    case vbYesNo:
        return { { B::Yes, vbYes }, { B::No, vbNo } };
    case vbRetryCancel:
        return { { B::Retry, vbRetry }, { B::Cancel, vbCancel } };
    default:
        return { { B::Ok, vbOK } };
    }
}

int showRealBox(const MsgBoxCall& call)
{
    QMessageBox box(iconFor(call.buttons), call.title, call.prompt);
    const std::vector<ButtonChoice> choices = buttonsFor(call.buttons);
    for (const ButtonChoice& choice : choices)
        box.addButton(choice.button);
    box.setWindowModality(Qt::ApplicationModal);
    // The buttons were added as standard buttons, so exec returns the chosen StandardButton, which
    // is matched back to its MsgBoxResult.
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonChoice& choice : choices) {
        if (choice.button == chosen)
            return choice.result;
    }
    // Closed without a button (the window manager's close): the last button, as Esc would.
    return choices.back().result;
}

} // namespace

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    // The empty title is replaced before the seam sees the call, so a test records the title the
    // user would see.
    const MsgBoxCall call { prompt, buttons, title.isEmpty() ? App::Title() : title };
    // The seam is checked on each call, so while one is set no window opens and its answer is
    // returned as is.
    if (seam())
        return seam()(call);
    return showRealBox(call);
}

void setMsgBoxSeam(std::function<int(const MsgBoxCall&)> function)
{
    // Moving in an empty function makes seam() test false again.
    seam() = std::move(function);
}

} // namespace forms
