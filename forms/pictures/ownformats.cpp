// SPDX-License-Identifier: MIT
#include "pictures/ownformats.h"

#include "errors/runtimeerror.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

/** The whole file, read rather than mapped: a file cut short by another program meanwhile reads as cut short. */
QByteArray wholeFile(QIODevice& device, qint64 budget, const QString& path)
{
    const qint64 size = device.size();
    if (size > budget)
        throw RuntimeError(OutOfMemory, path);
    device.seek(0);
    // What is there, up to the size found at the open: a file that shrank meanwhile reads as cut short. A
    // device's read stops at a short read, so it is read again until the end or a failure, which the file records.
    QByteArray data(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = device.read(data.data() + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    data.truncate(done);
    return data;
}

} // namespace

std::optional<Result> pictureOf(Result result, const QString& path)
{
    switch (result.outcome) {
    case Outcome::Decoded:
        return result;
    case Outcome::TooLarge:
        throw RuntimeError(OutOfMemory, path);
    case Outcome::Malformed:
        throw RuntimeError(InvalidPicture, path);
    case Outcome::NotThisFormat:
        break;
    }
    return std::nullopt;
}

std::optional<Result> decodeOwnFormat(QIODevice& device, const Limits& limits, const QString& path)
{
    if (!claimedByContent(device.peek(kHeadBytes), device.size()))
        return std::nullopt;
    const QByteArray data = wholeFile(device, limits.budget, path);
    // The file's bytes are held while it decodes: the pixels may take what is left.
    std::optional<Result> image = pictureOf(readByContent(data, { limits.budget - data.size(), limits.region }), path);
    device.seek(0); // for Qt's readers
    return image;
}

std::optional<Result> decodeRefusedByQt(QIODevice& device, const Limits& limits, const QString& path)
{
    device.seek(0);
    const QByteArray head = device.peek(kHeadBytes);
    if (!isBmp(head) && !isIcon(head) && !isTiff(head))
        return std::nullopt;
    const QByteArray data = wholeFile(device, limits.budget, path);
    return pictureOf(readRefusedByQt(data, { limits.budget - data.size(), limits.region }), path);
}

} // namespace forms::readers
