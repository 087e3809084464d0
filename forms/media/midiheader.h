// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace forms {

/** True when head, a file's first bytes, starts like a MIDI file: "MThd", or a RIFF file of form "RMID". */
bool startsLikeMidi(const QByteArray& head);

/**
 * True when head, a file's first bytes, holds a valid MIDI header and the
 * start of a track: a Standard MIDI File (format 0 with one track, 1 or 2;
 * a division in ticks or in SMPTE frames) or the same inside the "data"
 * chunk of a RIFF RMID file.
 */
bool isValidMidi(const QByteArray& head);

} // namespace forms
