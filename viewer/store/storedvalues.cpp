// SPDX-License-Identifier: MIT
#include "store/storedvalues.h"

#include "runtime/app.h"
#include "settings/settings.h"

namespace viewer {

namespace {

struct StoredKey {
    const char* section;
    const char* key;
    const char* fallback; ///< the default, after the program folder where inProgramFolder
    bool inProgramFolder;
};

// In the order of Stored.
constexpr StoredKey kStoredKeys[] = {
    { "Skin", "Vybraty", "Main", false },
    { "Zlozky", "Obrazky", "/Pictures", true },
    { "Zlozky", "Audio", "/Audio", true },
    { "Zlozky", "Video", "/Video", true },
};

const StoredKey& keyOf(Stored value)
{
    return kStoredKeys[static_cast<int>(value)];
}

} // namespace

QString readStored(Stored value)
{
    const StoredKey& stored = keyOf(value);
    // The default joins the program folder and the literal as text: a program
    // folder at the root gives a doubled separator, which the lists accept.
    const QString fallback = QString::fromLatin1(stored.fallback);
    return forms::GetSetting(kSettingsApp, QString::fromLatin1(stored.section), QString::fromLatin1(stored.key),
        stored.inProgramFolder ? forms::App::Path() + fallback : fallback);
}

void saveStored(Stored value, const QString& text)
{
    const StoredKey& stored = keyOf(value);
    forms::SaveSetting(kSettingsApp, QString::fromLatin1(stored.section), QString::fromLatin1(stored.key), text);
}

} // namespace viewer
