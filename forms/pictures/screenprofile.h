// SPDX-License-Identifier: MIT
// The screen's colour profile, as the desktop's colour manager publishes it
// on X: the _ICC_PROFILE property of the root window (_ICC_PROFILE_n for the
// n-th screen). Pictures opened after a change are converted to the new one.
#pragma once

#include <QByteArray>

namespace forms {

/**
 * Reads the profile of the screen the active window is on (the first screen
 * without one) and reads it again whenever the property changes or the
 * window moves to another screen; sRGB where there is none or no X. Needs
 * the application object; calling it again does nothing.
 */
void followScreenProfile();

/** The property that holds the profile of the screen at index n: _ICC_PROFILE, _ICC_PROFILE_1, ... */
QByteArray screenProfileProperty(int n);

} // namespace forms
