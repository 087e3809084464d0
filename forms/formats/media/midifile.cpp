// SPDX-License-Identifier: MIT
#include "media/midifile.h"

#include <optional>

namespace forms {

namespace {

constexpr qsizetype kChunkHeaderSize = 8;
constexpr qsizetype kSmfHeaderBody = 6; // format, tracks, division
constexpr qsizetype kRiffHeaderSize = 12; // "RIFF", length, form type
constexpr int kLongestNumber = 4; // bytes of a variable-length quantity
constexpr quint8 kMetaEvent = 0xff;
constexpr quint8 kEndOfTrack = 0x2f;
constexpr quint8 kSetTempo = 0x51;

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

/** Reads a track's events one at a time, as the playback engine will. */
class TrackWalk {
public:
    explicit TrackWalk(QByteArrayView track)
        : m_track(track)
    {
    }

    /** True when every event is whole and the last one, at the chunk's very end, ends the track. */
    bool isValid()
    {
        bool endedTrack = false;
        while (m_at < m_track.size()) {
            if (!number() || m_at >= m_track.size()) // the delta time, then the event
                return false;
            const std::optional<bool> event = nextEvent();
            if (!event)
                return false;
            endedTrack = *event;
        }
        return endedTrack;
    }

private:
    /** A variable-length quantity of at most four bytes; nullopt when it runs on or past the chunk. */
    std::optional<quint32> number()
    {
        quint32 value = 0;
        for (int i = 0; i < kLongestNumber && m_at < m_track.size(); ++i) {
            const quint32 byte = byteAt(m_track, m_at++);
            value = value << 7 | (byte & 0x7f);
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

    bool skip(quint32 length)
    {
        if (length > static_cast<quint64>(m_track.size() - m_at))
            return false;
        m_at += length;
        return true;
    }

    /** Whether the event ended the track; nullopt for a broken event. */
    std::optional<bool> nextEvent()
    {
        auto status = static_cast<quint8>(byteAt(m_track, m_at));
        if (status < 0x80) {
            // Running status: the engine keeps it across meta events, so that is allowed; not after a
            // system exclusive event (which cancels it) or before any channel message.
            if (m_running == 0)
                return std::nullopt;
            status = m_running;
        } else {
            ++m_at;
        }
        if (status < 0xf0)
            return channelMessage(status) ? std::optional(false) : std::nullopt;
        if (status == 0xf0 || status == 0xf7) {
            m_running = 0;
            const std::optional<quint32> length = number();
            return length && skip(*length) ? std::optional(false) : std::nullopt;
        }
        if (status == kMetaEvent)
            return metaEvent();
        return std::nullopt; // real-time and system common messages have no place in a file
    }

    bool channelMessage(quint8 status)
    {
        const int dataBytes = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
        for (int i = 0; i < dataBytes; ++i) {
            if (m_at >= m_track.size() || byteAt(m_track, m_at++) >= 0x80)
                return false;
        }
        m_running = status;
        return true;
    }

    std::optional<bool> metaEvent()
    {
        if (m_at >= m_track.size())
            return std::nullopt;
        const quint32 type = byteAt(m_track, m_at++);
        const std::optional<quint32> length = number();
        // The engine reads a tempo's three bytes whatever length the event declares.
        if (!length || (type == kEndOfTrack && *length != 0) || (type == kSetTempo && *length != 3))
            return std::nullopt;
        if (!skip(*length))
            return std::nullopt;
        return type == kEndOfTrack;
    }

    QByteArrayView m_track;
    qsizetype m_at = 0;
    quint8 m_running = 0; ///< 0: no running status
};

bool isValidHeader(QByteArrayView data)
{
    if (data.size() < kChunkHeaderSize + kSmfHeaderBody || !data.startsWith("MThd"))
        return false;
    const quint32 headerLength = bigEndian32(data, 4);
    const quint16 format = bigEndian16(data, 8);
    const quint16 tracks = bigEndian16(data, 10);
    if (headerLength < kSmfHeaderBody || headerLength > static_cast<quint64>(data.size() - kChunkHeaderSize))
        return false;
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1))
        return false;
    return isValidDivision(bigEndian16(data, 12));
}

/**
 * The chunks after the header must fill the data exactly: the engine walks
 * them to the end, trusting each length. Chunks of unknown type are skipped,
 * as players do; a second header is not.
 */
bool isValidSmf(QByteArrayView data)
{
    if (!isValidHeader(data))
        return false;
    const quint16 declaredTracks = bigEndian16(data, 10);
    int tracks = 0;
    qsizetype at = kChunkHeaderSize + bigEndian32(data, 4);
    while (at < data.size()) {
        if (data.size() - at < kChunkHeaderSize)
            return false;
        const quint32 length = bigEndian32(data, at + 4);
        const QByteArrayView type = data.sliced(at, 4);
        at += kChunkHeaderSize;
        if (length > static_cast<quint64>(data.size() - at) || type == "MThd")
            return false;
        if (type == "MTrk" && (++tracks > declaredTracks || !TrackWalk(data.sliced(at, length)).isValid()))
            return false;
        at += length;
    }
    return tracks == declaredTracks;
}

/**
 * The MIDI data of an RMID file is its "data" chunk; other chunks (LIST, DISP)
 * come before it. The engine does not skip the pad byte after a chunk of odd
 * length, so such a chunk before the data would make it read elsewhere.
 */
bool isValidRmid(QByteArrayView data)
{
    const quint32 riffLength = littleEndian32(data, 4);
    if (riffLength > static_cast<quint64>(data.size() - kChunkHeaderSize))
        return false;
    const QByteArrayView riff = data.first(kChunkHeaderSize + riffLength);
    qsizetype at = kRiffHeaderSize;
    while (riff.size() - at >= kChunkHeaderSize) {
        const quint32 length = littleEndian32(riff, at + 4);
        const QByteArrayView type = riff.sliced(at, 4);
        at += kChunkHeaderSize;
        if (length > static_cast<quint64>(riff.size() - at))
            return false;
        if (type == "data")
            return isValidSmf(riff.sliced(at, length));
        if (length % 2 != 0)
            return false;
        at += length;
    }
    return false;
}

} // namespace

bool startsLikeMidi(const QByteArray& head)
{
    return head.startsWith("MThd") || isRmid(head);
}

bool isValidMidi(QByteArrayView file)
{
    return isRmid(file) ? isValidRmid(file) : isValidSmf(file);
}

} // namespace forms
