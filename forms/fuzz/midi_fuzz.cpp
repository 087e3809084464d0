// SPDX-License-Identifier: MIT
// The MIDI check against a model of how the playback engine's MIDI reader
// walks a file: it trusts chunk lengths (in 32-bit arithmetic), reads events
// without looking at its chunk's end, and loops for good on an event it
// cannot read. Every file the check passes must walk safely in the model;
// a file that would make the engine read out of bounds or hang aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "media/midifile.h"

namespace {

uint32_t at8(QByteArrayView data, uint32_t at)
{
    return static_cast<uint8_t>(data[at]);
}

uint32_t bigEndian(QByteArrayView data, uint32_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at8(data, at + i);
    return value;
}

uint32_t littleEndian32(QByteArrayView data, uint32_t at)
{
    return at8(data, at) | at8(data, at + 1) << 8 | at8(data, at + 2) << 16 | at8(data, at + 3) << 24;
}

[[noreturn]] void unsafe()
{
    std::abort();
}

/** One track as the engine walks it; aborts where the engine would read past the chunk or never finish. */
class EngineTrack {
public:
    explicit EngineTrack(QByteArrayView track)
        : m_track(track)
        , m_size(static_cast<uint32_t>(track.size()))
    {
    }

    void walk()
    {
        bool ended = !advance();
        while (!ended) {
            event();
            ended = !advance();
        }
    }

private:
    /** A number of at most four bytes within the chunk; 0 consumed when there is none. */
    uint32_t number(uint32_t at, uint32_t* value) const
    {
        *value = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            if (at + i >= m_size)
                return 0;
            *value = *value << 7 | (at8(m_track, at + i) & 0x7f);
            if ((at8(m_track, at + i) & 0x80) == 0)
                return i + 1;
        }
        return 0;
    }

    /** The delta time before the next event; false at the track's end. */
    bool advance()
    {
        uint32_t delta = 0;
        if (m_at >= m_size)
            return false;
        const uint32_t used = number(m_at, &delta);
        m_at += used;
        return used != 0;
    }

    void event()
    {
        if (m_at >= m_size)
            unsafe(); // the engine reads the status byte beyond the chunk
        const uint32_t status = at8(m_track, m_at);
        const uint32_t event = status & 0x80 ? status : (m_running & 0x80 ? m_running : 0);
        switch (event & 0xf0) {
        case 0xf0:
            if (event == 0xff)
                meta();
            else if (event == 0xf0 || event == 0xf7)
                sysex();
            else
                unsafe(); // an error the engine's first walk retries for ever
            break;
        case 0xc0:
        case 0xd0:
            channel(status, 1);
            break;
        case 0x80:
        case 0x90:
        case 0xa0:
        case 0xb0:
        case 0xe0:
            channel(status, 2);
            break;
        default:
            unsafe();
        }
        if (event < 0xf8)
            m_running = event;
    }

    void meta()
    {
        ++m_at;
        if (m_at >= m_size)
            unsafe();
        const uint32_t type = at8(m_track, m_at);
        uint32_t length = 0;
        const uint32_t used = number(m_at + 1, &length);
        if (used == 0 || m_size - m_at - 1 - used < length)
            unsafe();
        if (type == 0x51 && m_at + 1 + used + 3 > m_size)
            unsafe(); // a tempo's three bytes are read whatever its length
        m_at += used + length + 1;
    }

    void sysex()
    {
        ++m_at;
        uint32_t length = 0;
        const uint32_t used = number(m_at, &length);
        if (used == 0 || m_size - m_at - used < length)
            unsafe();
        m_at += used + length;
    }

    /** With running status the engine passes on one byte more than the message, and steps over the message. */
    void channel(uint32_t status, uint32_t dataBytes)
    {
        if (m_at + dataBytes + 1 > m_size)
            unsafe(); // played, the message is copied from beyond the chunk
        m_at += status & 0x80 ? dataBytes + 1 : dataBytes;
    }

    QByteArrayView m_track;
    uint32_t m_size;
    uint32_t m_at = 0;
    uint32_t m_running = 0xff;
};

/** Where the engine finds the MIDI data: the whole file, or an RMID file's data chunk. */
bool findMidiData(QByteArrayView file, uint32_t* offset, uint32_t* length)
{
    const auto size = static_cast<uint32_t>(file.size());
    if (size < 8)
        return false;
    if (!file.startsWith("RIFF")) {
        *offset = 0;
        *length = size;
        return true;
    }
    uint32_t riff = littleEndian32(file, 4);
    if (size < 12 || file.sliced(8, 4) != "RMID" || size < riff)
        return false;
    uint32_t at = 12;
    for (;;) {
        if (riff < 8)
            return false;
        const uint32_t chunk = littleEndian32(file, at + 4);
        riff -= 8;
        if (riff < chunk)
            return false;
        const bool data = file.sliced(at, 4) == "data";
        at += 8;
        riff -= chunk;
        if (data) {
            if (static_cast<uint64_t>(at) + chunk > size)
                unsafe();
            *offset = at;
            *length = chunk;
            return true;
        }
        at += chunk;
    }
}

void walkAsTheEngine(QByteArrayView file)
{
    uint32_t offset = 0;
    uint32_t length = 0;
    if (!findMidiData(file, &offset, &length))
        return;
    uint32_t tracks = 0;
    uint32_t walked = 0;
    while (length != 0) {
        if (length < 8)
            return;
        const uint32_t chunk = bigEndian(file, offset + 4, 4);
        const uint32_t consumed = chunk + 8; // wraps as the engine's does
        if (length < consumed)
            return;
        if (consumed < 8)
            unsafe(); // a length the engine takes for a short one
        const QByteArrayView type = file.sliced(offset, 4);
        const QByteArrayView body = file.sliced(offset + 8, chunk);
        if (type == "MThd") {
            if (chunk < 6)
                unsafe();
            if (bigEndian(body, 0, 2) > 1 || (bigEndian(body, 4, 2) & 0x8000) != 0)
                return; // refused by the engine
            tracks = bigEndian(body, 2, 2);
        } else if (type == "MTrk" && walked < tracks) {
            ++walked;
            EngineTrack(body).walk();
        }
        offset += consumed;
        length -= consumed;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    if (forms::isValidMidi(file))
        walkAsTheEngine(file);
    return 0;
}
