// SPDX-License-Identifier: MIT
#include "media/midiheader.h"

#include <algorithm>

#include <QByteArrayView>

namespace forms {

namespace {

constexpr qsizetype kSmfHeaderSize = 14; // "MThd", length, format, tracks, division
constexpr qsizetype kChunkHeaderSize = 8;
constexpr qsizetype kRiffHeaderSize = 12; // "RIFF", length, form type

quint32 byteAt(QByteArrayView data, qsizetype at)
{
    return static_cast<quint8>(data[at]);
}

quint16 bigEndian16(QByteArrayView data, qsizetype at)
{
    return static_cast<quint16>(byteAt(data, at) << 8 | byteAt(data, at + 1));
}

quint32 bigEndian32(QByteArrayView data, qsizetype at)
{
    return byteAt(data, at) << 24 | byteAt(data, at + 1) << 16 | byteAt(data, at + 2) << 8 | byteAt(data, at + 3);
}

quint32 littleEndian32(QByteArrayView data, qsizetype at)
{
    return byteAt(data, at + 3) << 24 | byteAt(data, at + 2) << 16 | byteAt(data, at + 1) << 8 | byteAt(data, at);
}

bool isRmid(QByteArrayView data)
{
    return data.size() >= kRiffHeaderSize && data.startsWith("RIFF") && data.sliced(8, 4) == "RMID";
}

/** SMPTE divisions hold a negative frame rate in the high byte and the ticks per frame in the low byte. */
bool isValidDivision(quint16 division)
{
    if ((division & 0x8000) == 0)
        return division != 0;
    const int framesPerSecond = -static_cast<int>(static_cast<qint8>(division >> 8));
    const bool knownRate
        = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 || framesPerSecond == 30;
    return knownRate && (division & 0xff) != 0;
}

/** Chunks of unknown type may come before the first track; players skip them. */
bool hasTrackAfter(QByteArrayView data, qsizetype at)
{
    while (at + kChunkHeaderSize <= data.size()) {
        if (data.sliced(at, 4) == "MTrk")
            return true;
        at += kChunkHeaderSize + bigEndian32(data, at + 4);
    }
    return false;
}

bool isValidSmf(QByteArrayView data)
{
    if (data.size() < kSmfHeaderSize || !data.startsWith("MThd"))
        return false;
    const quint32 headerLength = bigEndian32(data, 4);
    const quint16 format = bigEndian16(data, 8);
    const quint16 tracks = bigEndian16(data, 10);
    if (headerLength < 6 || format > 2 || tracks == 0 || (format == 0 && tracks != 1))
        return false;
    return isValidDivision(bigEndian16(data, 12)) && hasTrackAfter(data, kChunkHeaderSize + qsizetype { headerLength });
}

/** The MIDI data of an RMID file is its "data" chunk; other chunks (LIST, DISP) are skipped. */
bool isValidRmid(QByteArrayView data)
{
    qsizetype at = kRiffHeaderSize;
    while (at + kChunkHeaderSize <= data.size()) {
        const qsizetype length = littleEndian32(data, at + 4);
        if (data.sliced(at, 4) == "data") {
            const QByteArrayView body = data.sliced(at + kChunkHeaderSize);
            return isValidSmf(body.first(std::min(length, body.size())));
        }
        at += kChunkHeaderSize + length + (length & 1);
    }
    return false;
}

} // namespace

bool startsLikeMidi(const QByteArray& head)
{
    return head.startsWith("MThd") || isRmid(head);
}

bool isValidMidi(const QByteArray& head)
{
    return isRmid(head) ? isValidRmid(head) : isValidSmf(head);
}

} // namespace forms
