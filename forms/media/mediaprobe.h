// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

class OpenFile;

/** What the check of a media file found out. */
struct MediaInfo {
    bool hasAudio = false;
    /** A moving picture; a cover picture of a song does not count. */
    bool hasVideo = false;
    /** -1 when the file does not say (MIDI, some raw streams). */
    qint64 durationMs = -1;
};

/**
 * Checks, before playback is handed over, that an opened file holds
 * something the player can play: a MIDI file that is whole and sound, or a
 * local container (one that holds its media in the file itself) that
 * libavformat recognises, with at least one audio or video stream that has a
 * decoder and data. Reads through the file's own descriptor, so it checks
 * exactly the file that was opened, and opens nothing else: a playlist,
 * manifest or session description never makes it touch the network.
 * @param path the file's name, for the format's usual extension and for the error
 * @note Bounded: the bytes read, the media time analysed and the wall time all
 * have limits, so no file can hold the caller for long.
 * @throws RuntimeError 321 when the file holds nothing playable (text, random
 * bytes, a header without data, an empty file, a broken MIDI file, a file
 * that names media elsewhere); a read error as
 * errorNumberForErrno maps it.
 */
MediaInfo probeMedia(OpenFile& file, const QString& path);

} // namespace forms
