// SPDX-License-Identifier: MIT
// What the stream decoders read from and decode into: bytes read at
// offsets, and the pixels a decoded picture is given.
#pragma once

#include <functional>

#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace forms {

/** Where a decoded picture's pixels go: an image of the given size and format. */
using PixelsFor = std::function<QImage(const QSize&, QImage::Format)>;

/** Bytes to decode from, read at offsets: a file, or a stream that another file carries. */
struct ByteSource {
    /** Up to count bytes at offset into buffer: 0 at the end, -1 for a read error. */
    std::function<qint64(char* buffer, qint64 count, qint64 offset)> readAt;
    qint64 size = 0;
};

/** A stream in memory, which must outlive the source. */
ByteSource bytesOf(QByteArrayView stream);

/** Pixels of their own for a picture carried inside another file. */
QImage plainPixels(const QSize& size, QImage::Format format);

} // namespace forms
