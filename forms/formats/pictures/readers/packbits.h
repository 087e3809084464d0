// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace forms::readers {

/**
 * PackBits (Apple's run-length coding, also in PSD and PICT) into exactly
 * outBytes bytes. False when the input runs out or a run overruns the
 * output. `consumed`, when given, receives how much input was used.
 */
bool unpackBits(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes, qint64* consumed = nullptr);

/** All of the input, into at most `capacity` bytes; false when a run overruns. `produced` receives the length. */
bool unpackAllBits(const uchar* in, qint64 inBytes, uchar* out, qint64 capacity, qint64& produced);

/** The same with runs of 16-bit words (PICT's 16-bit pixels): a run repeats two bytes. */
bool unpackBitsWords(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes);

} // namespace forms::readers
