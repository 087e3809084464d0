// SPDX-License-Identifier: MIT
// ICL, the icon library: a 16-bit Windows resource file (MZ stub, NE
// header) of icon groups. Shows the first group's largest icon, rebuilt as
// an icon file of that one picture and decoded by the icon reader.
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/icons.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

constexpr uint32_t kIcon = 0x8003;
constexpr uint32_t kGroupIcon = 0x800e;

struct Resource {
    uint32_t type = 0;
    uint32_t id = 0;
    qint64 offset = 0;
    qint64 length = 0;
};

qint64 neHeaderAt(QByteArrayView data)
{
    if (data.size() < 0x40)
        return -1;
    const auto* p = reinterpret_cast<const uchar*>(data.data());
    if (p[0] != 'M' || p[1] != 'Z')
        return -1;
    const qint64 at = le32At(p + 0x3c);
    if (at < 0x40 || at > data.size() - 0x40)
        return -1;
    if (p[at] != 'N' || p[at + 1] != 'E')
        return -1;
    return at;
}

/** The resource table's entries; false when it is malformed. */
bool resources(QByteArrayView data, qint64 ne, QList<Resource>& list)
{
    const auto* p = reinterpret_cast<const uchar*>(data.data());
    Cursor cursor(data, ne + le16At(p + ne + 0x24));
    uint32_t shift = 0;
    if (!cursor.le16(shift) || shift > 16)
        return false;
    for (int types = 0; types < 1024; ++types) {
        uint32_t type = 0;
        uint32_t count = 0;
        if (!cursor.le16(type))
            return false;
        if (type == 0)
            return true;
        if (!cursor.le16(count) || !cursor.skip(4) || !cursor.has(qint64(count) * 12))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uchar* entry = cursor.here();
            Resource r;
            r.type = type;
            r.offset = qint64(le16At(entry)) << shift;
            r.length = qint64(le16At(entry + 2)) << shift;
            r.id = le16At(entry + 6);
            list.append(r);
            cursor.skip(12);
        }
    }
    return false;
}

QByteArrayView bytesOf(QByteArrayView data, const Resource& r)
{
    if (r.offset >= data.size())
        return {};
    // The length is rounded up to the alignment; the last resource's padding may be missing.
    return data.sliced(r.offset, std::min<qint64>(r.length, data.size() - r.offset));
}

void put16(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace

bool isIcl(QByteArrayView head)
{
    // The NE header may lie past the first bytes: the stub alone decides here, the reader checks the rest.
    return head.size() >= 0x40 && head[0] == 'M' && head[1] == 'Z';
}

Result readIcl(QByteArrayView data, const Limits& limits)
{
    if (!isIcl(data))
        return {};
    const qint64 ne = neHeaderAt(data);
    QList<Resource> list;
    if (ne < 0 || !resources(data, ne, list))
        return { Outcome::Malformed, {} };
    const Resource* group = nullptr;
    for (const Resource& r : list) {
        if (r.type == kGroupIcon) {
            group = &r;
            break;
        }
    }
    if (!group)
        return { Outcome::Malformed, {} };
    const QByteArrayView directory = bytesOf(data, *group);
    Cursor cursor(directory);
    uint32_t reserved = 0;
    uint32_t type = 0;
    uint32_t count = 0;
    if (!cursor.le16(reserved) || !cursor.le16(type) || !cursor.le16(count) || type != 1 || count == 0
        || !cursor.has(qint64(count) * 14))
        return { Outcome::Malformed, {} };
    const uchar* chosen = nullptr;
    qint64 chosenArea = -1;
    uint32_t chosenDepth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uchar* entry = cursor.here() + qsizetype(i) * 14;
        const qint64 area = qint64(entry[0] ? entry[0] : 256) * (entry[1] ? entry[1] : 256);
        const uint32_t depth = le16At(entry + 6);
        if (area > chosenArea || (area == chosenArea && depth > chosenDepth)) {
            chosen = entry;
            chosenArea = area;
            chosenDepth = depth;
        }
    }
    const uint32_t id = le16At(chosen + 12);
    for (const Resource& r : list) {
        if (r.type != kIcon || r.id != (id | 0x8000))
            continue;
        // The group gives the picture's exact size; the resource is that, rounded up to the alignment.
        const qint64 pictureBytes = le32At(chosen + 8);
        if (pictureBytes <= 0 || pictureBytes > r.length || r.offset > data.size() - pictureBytes)
            return { Outcome::Malformed, {} };
        const QByteArrayView picture = data.sliced(r.offset, pictureBytes);
        // An icon file of this one picture: the group entry with an offset in place of the id.
        QByteArray icon;
        put16(icon, 0);
        put16(icon, 1);
        put16(icon, 1);
        icon.append(reinterpret_cast<const char*>(chosen), 8);
        put32(icon, uint32_t(picture.size()));
        put32(icon, 22);
        icon.append(picture.data(), picture.size());
        return decodeLargestIcon(icon, limits);
    }
    return { Outcome::Malformed, {} };
}

} // namespace forms::readers
