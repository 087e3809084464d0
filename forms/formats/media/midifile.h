// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace forms {

/** True when head, a file's first bytes, starts like a MIDI file: "MThd", or a RIFF file of form "RMID". */
bool startsLikeMidi(const QByteArray& head);

/**
 * True when file, a whole file, is a sound Standard MIDI File (format 0 with
 * one track, 1 or 2; a division in ticks or in SMPTE frames) or the same
 * inside the "data" chunk of a RIFF RMID file, whole as the playback engine
 * walks it: every chunk fits the file and the chunks fill it exactly, one
 * header, as many tracks as it declares, and each track a run of complete
 * events that ends with an end-of-track event at the end of its chunk.
 * @note The engine's MIDI reader trusts what it reads: a chunk longer than
 * the file, an event cut by its chunk's end or a status byte it does not
 * know makes it read out of bounds or loop for good. Only a file that
 * passes here may reach it.
 */
bool isValidMidi(QByteArrayView file);

} // namespace forms
