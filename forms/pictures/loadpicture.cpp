// SPDX-License-Identifier: MIT
#include "pictures/loadpicture.h"

#include <unistd.h>

#include <limits>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "errors/runtimeerror.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

qint64& budgetOverride()
{
    static qint64 bytes = 0;
    return bytes;
}

qint64 machineMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return qint64(4) << 30; // unknown: assume a small machine
    return qint64(pages) * pageSize;
}

/** Bytes of the decoded picture, 4 per pixel, or -1 when the header gives no sensible size. */
qint64 decodedBytes(const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return -1;
    return qint64(size.width()) * size.height() * 4;
}

void allowBudget(QImageReader& reader)
{
    // The reader's own limit is in megabytes and refuses more than 128 by default.
    const qint64 megabytes = pictureBudget() >> 20;
    QImageReader::setAllocationLimit(int(std::min<qint64>(megabytes + 1, std::numeric_limits<int>::max())));
    reader.setAutoTransform(true);
}

QImage decode(QFile& device, const QString& path)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    allowBudget(reader);
    if (!reader.canRead())
        throw RuntimeError(InvalidPicture, path);
    const qint64 bytes = decodedBytes(reader.size());
    if (bytes > pictureBudget())
        throw RuntimeError(OutOfMemory, path);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw RuntimeError(InvalidPicture, path);
    return image;
}

} // namespace

qint64 pictureBudget()
{
    return budgetOverride() > 0 ? budgetOverride() : machineMemory() / 4;
}

void setPictureBudget(qint64 bytes)
{
    budgetOverride() = bytes;
}

Picture LoadPicture(const QString& path)
{
    OpenFile file(path);
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw RuntimeError(PathFileAccessError, path);
    QImage image = decode(device, path);
    image.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
    // The pixmap takes over the image's pixels where the formats agree: one copy in memory.
    return Picture(QPixmap::fromImage(std::move(image)));
}

} // namespace forms
