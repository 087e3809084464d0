// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace forms {

/** Window styles of Shell. */
enum AppWinStyle : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

/** What Shell was asked to start; what the test seam gets. */
struct ShellCall {
    QString program;
    QStringList arguments;
    int windowStyle = vbMinimizedFocus;
};

/**
 * Starts a program as a separate process, without a shell, and returns at
 * once with its task id (the process id); the program is not waited for.
 * @param program the program's path; a bare name is looked up on the PATH.
 * @param windowStyle how the program's window should open. On X11 and
 * Wayland a started program opens its windows as it will, so the style is
 * a wish that only the test seam sees.
 * @throws RuntimeError 53 when the program cannot be started (missing, not executable).
 */
qint64 Shell(const QString& program, const QStringList& arguments, int windowStyle = vbMinimizedFocus);

/**
 * Replaces the starting of processes (tests): the seam gets every call and
 * returns the task id, or throws as Shell would. An empty function restores Shell.
 */
void setShellSeam(std::function<qint64(const ShellCall&)> seam);

} // namespace forms
