// SPDX-License-Identifier: MIT
// ANI, the animated cursor (RIFF "ACON" form): the picture of the
// animation's first step. Frames are icon or cursor files; a "seq " chunk,
// when present, says which frame comes first. Writers get the size of a LIST
// chunk wrong now and then, so a LIST ends where its last whole sub-chunk does
// and the form ends with the file.
#include "pictures/readers/bytes.h"
#include "pictures/readers/icons.h"
#include "pictures/readers/readers.h"

#include <cstring>

namespace forms::readers {

namespace {

bool idIs(const uchar* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

struct Chunks {
    QList<QByteArrayView> frames;
    QByteArrayView header;
    QByteArrayView sequence;
};

/** Walks the chunks of [begin, end) of the file; a LIST descends one level. Returns where the walk ended. */
qint64 walk(QByteArrayView data, qint64 begin, qint64 end, Chunks& chunks, int depth)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    qint64 at = begin;
    while (end - at >= 8) {
        const uchar* p = bytes + at;
        qint64 length = le32At(p + 4);
        if (length > end - at - 8) {
            // Cut short: a LIST still gives the whole chunks it holds.
            if (!idIs(p, "LIST"))
                return at;
            length = end - at - 8;
        }
        const QByteArrayView body = data.sliced(at + 8, length);
        qint64 next = at + 8 + length + (length & 1);
        if (idIs(p, "LIST") && depth == 0 && length >= 4) {
            const bool frames = idIs(p + 8, "fram");
            Chunks inner;
            const qint64 stop = walk(data, at + 12, at + 8 + length, inner, 1);
            if (frames)
                chunks.frames = inner.frames;
            if (stop < next && stop + 8 <= end) // a LIST that claims more than it holds
                next = stop;
        } else if (idIs(p, "icon") && depth == 1) {
            chunks.frames.append(body);
        } else if (idIs(p, "anih") && depth == 0) {
            chunks.header = body;
        } else if (idIs(p, "seq ") && depth == 0) {
            chunks.sequence = body;
        }
        if (next > end)
            return end;
        at = next;
    }
    return at;
}

} // namespace

bool isAni(QByteArrayView head)
{
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0
        && std::memcmp(head.data() + 8, "ACON", 4) == 0;
}

Result readAni(QByteArrayView data, const Limits& limits)
{
    if (!isAni(data))
        return {};
    // The RIFF size is not trusted either: writers get it wrong, so the walk goes to the file's end.
    Chunks chunks;
    walk(data, 12, data.size(), chunks, 0);
    if (chunks.header.size() < 36 || chunks.frames.isEmpty())
        return { Outcome::Malformed, {} };
    const auto* header = reinterpret_cast<const uchar*>(chunks.header.data());
    const uint32_t frames = le32At(header + 4);
    const uint32_t flags = le32At(header + 32);
    if (!(flags & 1)) // AF_ICON clear: raw bitmaps, which no writer in use produces
        return { Outcome::Malformed, {} };
    // Only the frame of the first step must be there: the rest may be cut off.
    uint32_t first = 0;
    if (chunks.sequence.size() >= 4)
        first = le32At(reinterpret_cast<const uchar*>(chunks.sequence.data()));
    if (first >= frames || first >= uint32_t(chunks.frames.size()))
        return { Outcome::Malformed, {} };
    return decodeLargestIcon(chunks.frames[first], limits);
}

} // namespace forms::readers
