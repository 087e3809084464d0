// SPDX-License-Identifier: MIT
// QuickTime image (QTIF): a sequence of atoms, of which 'idsc' describes
// the picture and 'idat' holds its data (JPEG, PNG or raw pixels).
#include <cstring>

#include "pictures/readers/bytes.h"
#include "pictures/readers/embedded.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

struct Atoms {
    QByteArrayView description;
    QByteArrayView data;
    bool wellFormed = true;
};

Atoms atomsOf(QByteArrayView file)
{
    Atoms atoms;
    Cursor cursor(file);
    while (cursor.left() >= 8) {
        uint32_t size = 0;
        cursor.be32(size);
        char type[4];
        std::memcpy(type, cursor.here(), 4);
        cursor.skip(4);
        qint64 body = qint64(size) - 8;
        if (size == 0) // the atom goes to the end of the file
            body = cursor.left();
        if (body < 0 || !cursor.has(body)) {
            atoms.wellFormed = false;
            return atoms;
        }
        QByteArrayView content;
        cursor.take(body, content);
        if (std::memcmp(type, "idsc", 4) == 0)
            atoms.description = content;
        else if (std::memcmp(type, "idat", 4) == 0)
            atoms.data = content;
    }
    return atoms;
}

} // namespace

bool isQtif(QByteArrayView head)
{
    if (head.size() < 8)
        return false;
    const char* type = head.data() + 4;
    return std::memcmp(type, "idsc", 4) == 0 || std::memcmp(type, "idat", 4) == 0 || std::memcmp(type, "iicc", 4) == 0;
}

Result readQtif(QByteArrayView data, const Limits& limits)
{
    if (!isQtif(data))
        return {};
    const Atoms atoms = atomsOf(data);
    if (!atoms.wellFormed || atoms.description.size() < 4 || atoms.data.isEmpty())
        return { Outcome::Malformed, {} };
    // The description atom's content is the image description itself, which starts with its own size.
    return decodeImageDescription(atoms.description, atoms.data, limits);
}

} // namespace forms::readers
