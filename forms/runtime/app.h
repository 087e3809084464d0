// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms::App {

/**
 * The folder of the running executable, without a final separator except at the root.
 * Its bytes are kept whatever its name: bytes that are not UTF-8 travel as the
 * file layer's escapes (see files/names.h), so paths built on it reach the same files.
 * @note Tests point it at a fixture folder with setPath().
 */
QString Path();
/** Replaces the program folder (tests); an empty text goes back to the executable's folder. */
void setPath(const QString& path);

/** The application's title, used where a message box gets no title of its own. */
QString Title();
void setTitle(const QString& title);

} // namespace forms::App
