// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QApplication;

namespace forms {

/**
 * What every program and test main does before QApplication exists: the
 * web engine's sandbox goes off only when running as root (it refuses root
 * otherwise), X is preferred where both X and Wayland are present (Wayland
 * does not let a program place its windows), high-DPI scaling rounds to
 * whole factors, and the media elements the player must never pick are set
 * aside (setAsideUnsafeMediaElements).
 */
void prepareProcess();

/** The environment part of prepareProcess(): sandbox and platform choice only. */
void chooseStartupEnvironment();

/** Applies the runtime's defaults to a new application: default font, title, the screen's colour profile. */
void prepareApplication(QApplication& app, const QString& title);

/** Runs the event loop, unless End() already ran during start-up. */
int runEventLoop(QApplication& app);

} // namespace forms
