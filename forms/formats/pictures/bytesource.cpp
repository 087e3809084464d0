// SPDX-License-Identifier: MIT
#include "pictures/bytesource.h"

#include <algorithm>
#include <cstring>

namespace forms {

ByteSource bytesOf(QByteArrayView stream)
{
    // Captures the view, not its bytes, so each read copies from the caller's memory.
    const auto readAt = [stream](char* buffer, qint64 count, qint64 offset) -> qint64 {
        if (offset < 0 || count < 0)
            return -1;
        // Bytes left after offset, capped at count: size 10, offset 8, count 4 reads 2. An offset
        // at or past the end reads 0, the end signal.
        const qint64 got = std::clamp<qint64>(stream.size() - offset, 0, count);
        if (got > 0)
            std::memcpy(buffer, stream.data() + offset, std::size_t(got));
        return got;
    };
    return { readAt, stream.size() };
}

QImage plainPixels(const QSize& size, QImage::Format format)
{
    return QImage(size, format);
}

} // namespace forms
