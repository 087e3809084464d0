// SPDX-License-Identifier: MIT
#include "pictures/streamchecks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QtEndian>

namespace forms {

namespace {

/** Reads count bytes at offset, leaving the device where it was. */
QByteArray peek(QIODevice& device, qint64 offset, qint64 count)
{
    const qint64 position = device.pos();
    device.seek(offset);
    QByteArray bytes = device.read(count);
    device.seek(position);
    return bytes;
}

} // namespace

bool bmpCutShort(QIODevice& device)
{
    const QByteArray head = peek(device, 0, 34);
    if (head.size() < 26 || !head.startsWith("BM"))
        return false;
    const auto u16 = [&head](int at) { return qFromLittleEndian<quint16>(head.constData() + at); };
    const auto i32 = [&head](int at) { return qFromLittleEndian<qint32>(head.constData() + at); };
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    if (i32(14) == 12) { // the old core header: 16-bit sizes, never compressed
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else {
        constexpr qint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
        const qint32 compression = head.size() >= 34 ? i32(30) : -1;
        if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
            return false;
        width = std::abs(qint64(i32(18)));
        height = std::abs(qint64(i32(22)));
        bits = u16(28);
    }
    if (height == 0)
        return false;
    // Rows are padded to four bytes; a file that leaves out the last row's padding still holds every pixel.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 lastRowPixels = (width * bits + 7) / 8;
    return device.size() < qint64(i32(10)) + rowBytes * (height - 1) + lastRowPixels;
}

bool pngChunkRunsPastEnd(QIODevice& device, qint64 start, qint64 end)
{
    constexpr qint64 kSignatureBytes = 8;
    constexpr qint64 kHeaderBytes = 8; // length, then type
    constexpr qint64 kCrcBytes = 4;
    for (qint64 at = start + kSignatureBytes; at + kHeaderBytes <= end;) {
        const QByteArray header = peek(device, at, kHeaderBytes);
        if (header.size() < kHeaderBytes)
            return false; // a read error: libpng meets it too, with no allocation
        const qint64 length = qFromBigEndian<quint32>(header.constData());
        if (at + kHeaderBytes + length + kCrcBytes > end)
            return true;
        if (std::memcmp(header.constData() + 4, "IEND", 4) == 0)
            return false; // libpng reads nothing after the end
        at += kHeaderBytes + length + kCrcBytes;
    }
    return false;
}

bool pngChunkRunsPastEnd(QIODevice& device)
{
    return pngChunkRunsPastEnd(device, 0, device.size());
}

bool iconChunkRunsPastEnd(QIODevice& device)
{
    constexpr qint64 kDirectoryAt = 6;
    constexpr qint64 kEntryBytes = 16;
    const QByteArray head = peek(device, 0, kDirectoryAt);
    if (head.size() < kDirectoryAt)
        return false;
    const qint64 count = qFromLittleEndian<quint16>(head.constData() + 4);
    const QByteArray entries = peek(device, kDirectoryAt, count * kEntryBytes);
    const qint64 size = device.size();
    for (qint64 at = 0; at + kEntryBytes <= entries.size(); at += kEntryBytes) {
        // Each picture is its own stream: the reader hands libpng the entry's bytes alone.
        const qint64 bytes = qFromLittleEndian<quint32>(entries.constData() + at + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entries.constData() + at + 12);
        if (peek(device, offset, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8)
            && pngChunkRunsPastEnd(device, offset, std::min(offset + bytes, size)))
            return true;
    }
    return false;
}

} // namespace forms
