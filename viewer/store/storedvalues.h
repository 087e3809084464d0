// SPDX-License-Identifier: MIT
// The viewer's four stored values, each under its section and key in one
// table (storedvalues.cpp) that the shell and the settings dialog share. Each
// is read from the store at the moment it is used, never kept, so a value
// saved by the settings dialog counts from its next use on.
#pragma once

#include <QString>

namespace viewer {

/** The application name the viewer stores its values under. */
inline const QString kSettingsApp = QStringLiteral("Pelkar\\Viewer");

enum class Stored {
    Skin, ///< the skin folder's name; "Main" by default
    PicturesFolder, ///< the pictures folder; the program folder followed by "/Pictures" by default
    AudioFolder, ///< the sounds folder; the program folder followed by "/Audio" by default
    VideoFolder, ///< the video clips folder; the program folder followed by "/Video" by default
};

/** The stored text, or the value's default when nothing is stored. */
QString readStored(Stored value);
/** Stores the text. @throws forms::RuntimeError when the store cannot be written. */
void saveStored(Stored value, const QString& text);

inline QString storedSkin()
{
    return readStored(Stored::Skin);
}
inline QString storedPicturesFolder()
{
    return readStored(Stored::PicturesFolder);
}
inline QString storedAudioFolder()
{
    return readStored(Stored::AudioFolder);
}
inline QString storedVideoFolder()
{
    return readStored(Stored::VideoFolder);
}

} // namespace viewer
