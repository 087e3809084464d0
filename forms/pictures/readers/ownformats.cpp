// SPDX-License-Identifier: MIT
#include "pictures/readers/ownformats.h"

#include "errors/runtimeerror.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

std::optional<QImage> decodeOwnFormat(QIODevice& device, qint64 budget, const QString& path)
{
    const qint64 size = device.size();
    if (!claimedByContent(device.peek(kHeadBytes), size))
        return std::nullopt;
    // Read, not mapped: a file cut short by another program while it is decoded must not bring the viewer down.
    if (size > budget)
        throw RuntimeError(OutOfMemory, path);
    // What is there, up to the size found at the open: a file that shrank meanwhile reads as cut short.
    const QByteArray bytes = device.read(size);
    Result result = readByContent(bytes, budget);
    switch (result.outcome) {
    case Outcome::Decoded:
        return std::move(result.image);
    case Outcome::TooLarge:
        throw RuntimeError(OutOfMemory, path);
    case Outcome::Malformed:
        throw RuntimeError(InvalidPicture, path);
    case Outcome::NotThisFormat:
        break;
    }
    device.seek(0); // for Qt's readers
    return std::nullopt;
}

} // namespace forms::readers
