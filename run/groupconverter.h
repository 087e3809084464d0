// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace run {

/** A program and its arguments, started as they are, without a shell. */
struct CommandLine {
    QString program;
    QStringList arguments;
};

/**
 * The fixed command line that puts the system's entry into the user's
 * desktop menu: the menu installer on the desktop entry that the
 * installation put into the program folder. Nothing in it is looked up at
 * run time.
 */
CommandLine groupConverter();

} // namespace run
