// SPDX-License-Identifier: MIT
#include "shell/settingskeys.h"

#include "runtime/app.h"
#include "settings/settings.h"

namespace viewer {

// The defaults join the program folder and the literal as text: a program
// folder at the root gives a doubled separator, which the lists accept.

QString storedSkin()
{
    return forms::GetSetting(kSettingsApp, QStringLiteral("Skin"), QStringLiteral("Vybraty"), QStringLiteral("Main"));
}

QString storedPicturesFolder()
{
    return forms::GetSetting(kSettingsApp, QStringLiteral("Zlozky"), QStringLiteral("Obrazky"),
        forms::App::Path() + QStringLiteral("/Pictures"));
}

QString storedAudioFolder()
{
    return forms::GetSetting(
        kSettingsApp, QStringLiteral("Zlozky"), QStringLiteral("Audio"), forms::App::Path() + QStringLiteral("/Audio"));
}

QString storedVideoFolder()
{
    return forms::GetSetting(
        kSettingsApp, QStringLiteral("Zlozky"), QStringLiteral("Video"), forms::App::Path() + QStringLiteral("/Video"));
}

} // namespace viewer
