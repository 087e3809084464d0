// SPDX-License-Identifier: MIT
// Pieces of files that several tests build byte by byte.
#pragma once

#include <zlib.h>

#include <array>
#include <cstring>
#include <functional>

#include <QByteArray>
#include <QRect>
#include <QtEndian>

namespace forms::fixtures {

/** Appends value's low `bytes` bytes, the most significant first. */
inline void appendBe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

/** Appends value's low `bytes` bytes, the least significant first. */
inline void appendLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

/** A PNG chunk: its length, its four-character type, its data and its CRC. */
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + crc;
}

/** A RIFF chunk: its four-character id, its little-endian length, its body and, after an odd body, a pad byte. */
inline QByteArray riffChunk(const char* id, const QByteArray& body)
{
    QByteArray chunk = QByteArray(id, 4) + QByteArray(4, '\0') + body;
    qToLittleEndian<quint32>(quint32(body.size()), chunk.data() + 4);
    if (body.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

/** An animated cursor of one step, whose frame is the icon file icon. */
inline QByteArray aniOf(const QByteArray& icon)
{
    QByteArray header(36, '\0');
    qToLittleEndian<quint32>(36, header.data()); // the header's size
    qToLittleEndian<quint32>(1, header.data() + 4); // frames
    qToLittleEndian<quint32>(1, header.data() + 8); // steps
    qToLittleEndian<quint32>(1, header.data() + 32); // the frames are icons
    const QByteArray form = "ACON" + riffChunk("anih", header) + riffChunk("LIST", "fram" + riffChunk("icon", icon));
    return riffChunk("RIFF", form);
}

/**
 * bytes packed with PackBits in items of unit bytes (1, or 2 for PICT's
 * 16-bit pixels): runs of three items or more repeated, the rest as they are.
 */
inline QByteArray packBits(const QByteArray& bytes, int unit = 1)
{
    const qsizetype items = bytes.size() / unit;
    const auto same = [&](qsizetype a, qsizetype b) {
        return std::memcmp(bytes.constData() + a * unit, bytes.constData() + b * unit, size_t(unit)) == 0;
    };
    QByteArray out;
    for (qsizetype at = 0; at < items;) {
        qsizetype run = 1;
        while (at + run < items && run < 128 && same(at, at + run))
            ++run;
        if (run >= 3) {
            out.append(char(1 - run));
            out.append(bytes.constData() + at * unit, unit);
            at += run;
            continue;
        }
        qsizetype end = at + 1;
        while (end < items && end - at < 128 && !(end + 2 < items && same(end, end + 1) && same(end, end + 2)))
            ++end;
        out.append(char(end - at - 1));
        out.append(bytes.constData() + at * unit, (end - at) * unit);
        at = end;
    }
    return out;
}

/** A PSD's file header (a PSB's when large) of 8-bit channels in a colour mode (1 grey, 3 RGB). */
inline QByteArray psdStart(quint32 width, quint32 height, quint32 channels, quint32 mode, bool large = false)
{
    QByteArray h("8BPS", 4);
    appendBe(h, large ? 2 : 1, 2);
    h.append(QByteArray(6, '\0'));
    appendBe(h, channels, 2);
    appendBe(h, height, 4);
    appendBe(h, width, 4);
    appendBe(h, 8, 2);
    appendBe(h, mode, 2);
    return h;
}

/** A QuickTime atom: its length, its four-character type and its content. */
inline QByteArray atom(const char* type, const QByteArray& content)
{
    QByteArray a;
    appendBe(a, quint32(content.size() + 8), 4);
    return a + QByteArray(type, 4) + content;
}

/** A QuickTime image description of 86 bytes for a picture of codec, without a colour table. */
inline QByteArray imageDescription(const char* codec, int width, int height, qsizetype dataSize, int depth = 24)
{
    QByteArray d;
    appendBe(d, 86, 4);
    d.append(codec, 4);
    d.append(QByteArray(8, '\0')); // reserved, data reference index
    appendBe(d, 0, 4); // version, revision
    d.append("appl", 4);
    appendBe(d, 0, 4); // temporal quality
    appendBe(d, 512, 4); // spatial quality
    appendBe(d, quint32(width), 2);
    appendBe(d, quint32(height), 2);
    appendBe(d, 72 << 16, 4);
    appendBe(d, 72 << 16, 4);
    appendBe(d, quint32(dataSize), 4);
    appendBe(d, 1, 2); // frames
    d.append(QByteArray(32, '\0')); // compressor name
    appendBe(d, quint32(depth), 2);
    appendBe(d, 0xffff, 2); // no colour table
    return d;
}

/** A QuickDraw rectangle: top, left, bottom and right. */
inline void appendPictRect(QByteArray& out, const QRect& rect)
{
    for (const int v : { rect.top(), rect.left(), rect.bottom() + 1, rect.right() + 1 })
        appendBe(out, quint32(v), 2);
}

/** A version 2 picture's end: a pad byte to an even length, then the end opcode. */
inline QByteArray pictEnd(QByteArray picture)
{
    if (picture.size() % 2)
        picture.append('\0');
    appendBe(picture, 0x00ff, 2);
    return picture;
}

/**
 * The start of a version 2 picture with the frame (0, 0, bottom, right):
 * the 512-byte file header, the size word, the frame, the version opcode
 * and an empty header opcode, ready for its opcodes.
 */
inline QByteArray pictStart(quint32 bottom, quint32 right)
{
    QByteArray p(512, '\0');
    appendBe(p, 0, 2); // the size, unused
    appendPictRect(p, QRect(0, 0, int(right), int(bottom)));
    return p + QByteArray::fromHex("001102ff0c00") + QByteArray(24, '\0');
}

/**
 * A Photo CD image pac with the base picture only, laid out as the Photo CD
 * description gives it: the "PCD_IPI" signature at 2048, the orientation at
 * 0xe02, the base picture of 768 x 512 from sector 96 as pairs of luma rows
 * and their chroma halves. yccAt gives a pixel's PhotoYCC triple (luma,
 * chroma 1, chroma 2); a 2 x 2 block takes the chroma of its top-left pixel.
 */
inline QByteArray photoCdOf(const std::function<std::array<int, 3>(int x, int y)>& yccAt, int orientation)
{
    constexpr int kWidth = 768;
    QByteArray pac(qsizetype(96) * 2048, '\0');
    pac.replace(0x800, 7, "PCD_IPI");
    pac[0xe02] = char(orientation);
    for (int y = 0; y < 512; y += 2) {
        QByteArray pair(qsizetype(kWidth) * 3, '\0'); // two luma rows, then a half row of each chroma
        for (int x = 0; x < kWidth; ++x) {
            const std::array<int, 3> ycc = yccAt(x, y);
            pair[x] = char(ycc[0]);
            pair[kWidth + x] = char(yccAt(x, y + 1)[0]);
            if (x % 2 == 0) {
                pair[2 * kWidth + x / 2] = char(ycc[1]);
                pair[2 * kWidth + kWidth / 2 + x / 2] = char(ycc[2]);
            }
        }
        pac += pair;
    }
    return pac;
}

/** The JPEG jpeg with an EXIF block whose only entry is the orientation (1 to 8), right after its start marker. */
inline QByteArray orientedJpeg(QByteArray jpeg, quint16 orientation)
{
    const QByteArray tiff = QByteArray::fromHex("49492a0008000000" // little-endian, the entries at 8
                                                "0100" // one entry
                                                "120103000100000000000000" // the orientation, a short, to come
                                                "00000000"); // no further entries
    QByteArray exif = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
    exif[6 + 8 + 2 + 8] = char(orientation & 0xff);
    const auto length = quint16(exif.size() + 2);
    const QByteArray app1 = QByteArray::fromHex("ffe1") + char(length >> 8) + char(length & 0xff) + exif;
    return jpeg.insert(2, app1);
}

} // namespace forms::fixtures
