// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/**
 * A stored value, read from the store afresh at every call; the default when
 * nothing is stored under application, section and key.
 * @note Never writes. An unreadable or corrupt store reads as all defaults.
 */
QString GetSetting(
    const QString& appName, const QString& section, const QString& key, const QString& defaultValue = QString());

/**
 * Stores a value exactly as given (an empty text included), replacing any
 * earlier one. The store file is replaced atomically, so a crash or a full
 * disk never leaves it half-written.
 * @throws RuntimeError 70 when the store cannot be written.
 */
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

/**
 * The file holding an application's values: an INI file under the user's
 * config folder ($XDG_CONFIG_HOME, default ~/.config), the application
 * name's backslashes becoming folders ("Pelkar\Viewer" is Pelkar/Viewer.ini).
 */
QString settingsFile(const QString& appName);

} // namespace forms
