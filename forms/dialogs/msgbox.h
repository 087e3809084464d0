// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>

namespace forms {

/** Buttons values of MsgBox: the low bits choose the buttons, the next ones the icon. */
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16, ///< the stop icon
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};

/** What MsgBox returns: the button the user chose. */
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

/**
 * Shows a modal message box and waits for the user.
 * @param title empty means the application's title (App::Title()).
 * @note Modal to the application, but timers keep ticking meanwhile.
 */
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());

/** What a box was asked to show; what the test seam records. */
struct MsgBoxCall {
    QString prompt;
    int buttons = 0;
    QString title;
};

/**
 * Replaces the real box (tests): the seam gets every call and returns the
 * answer at once. An empty function restores the real box.
 */
void setMsgBoxSeam(std::function<int(const MsgBoxCall&)> seam);

} // namespace forms
