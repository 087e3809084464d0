// SPDX-License-Identifier: MIT
// The viewer's four stored values. Each is read from the store at the moment
// it is used, never kept, so a value saved by the settings dialog counts from
// its next use on.
#pragma once

#include <QString>

namespace viewer {

/** The application name the viewer stores its values under. */
inline const QString kSettingsApp = QStringLiteral("Pelkar\\Viewer");

/** "Skin"/"Vybraty": the skin folder's name; "Main" when nothing is stored. */
QString storedSkin();
/** "Zlozky"/"Obrazky": the pictures folder; the program folder followed by "/Pictures" when nothing is stored. */
QString storedPicturesFolder();
/** "Zlozky"/"Audio": the sounds folder; the program folder followed by "/Audio" when nothing is stored. */
QString storedAudioFolder();
/** "Zlozky"/"Video": the video clips folder; the program folder followed by "/Video" when nothing is stored. */
QString storedVideoFolder();

} // namespace viewer
