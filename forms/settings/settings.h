// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/**
 * A stored value, read from the store when it is used; the default when
 * nothing is stored under application, section and key.
 * @note Never writes. A store that cannot be read (not a regular file, no
 * access, larger than 1 MB) or does not parse reads as all defaults.
 * Inside a SettingsMoment the store file is read once for all its values.
 */
QString GetSetting(
    const QString& appName, const QString& section, const QString& key, const QString& defaultValue = QString());

/**
 * Stores a value exactly as given (an empty text included), replacing any
 * earlier one. The store file is replaced all or nothing (see replaceFile),
 * so a crash or a full disk never leaves it half-written; a store that is a
 * symbolic link stays one, and its target is written. The read, change and
 * write hold a lock on a file beside the store (its name and ".lock"), so
 * two processes saving at once each keep what the other saved. A store that
 * was read whole and does not parse (or is larger than 1 MB) is kept beside
 * it as ".corrupt", then ".corrupt.2" and so on, never replacing an earlier
 * kept copy.
 * @throws RuntimeError 70 when the store cannot be written, and when the file
 * there cannot be opened or read: that file is left exactly as it is.
 */
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

/**
 * The file holding an application's values: an INI file under the user's
 * config folder ($XDG_CONFIG_HOME, default ~/.config), the application
 * name's backslashes becoming folders ("Pelkar\Viewer" is Pelkar/Viewer.ini).
 */
QString settingsFile(const QString& appName);

/**
 * One moment of the program (the dispatcher holds one around every event
 * handler): while it lives, each store file is read at most once, so a
 * handler that uses many values reads the file once, and all of them come
 * from the same reading. Moments nest; the outermost one ends the reading,
 * so nothing is kept from one moment to the next. A write inside a moment
 * makes its later reads see the file afresh.
 */
class SettingsMoment {
public:
    SettingsMoment();
    ~SettingsMoment();
    SettingsMoment(const SettingsMoment&) = delete;
    SettingsMoment& operator=(const SettingsMoment&) = delete;
};

} // namespace forms
