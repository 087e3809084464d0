// SPDX-License-Identifier: MIT
#include "pictures/loadpicture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "errors/runtimeerror.h"
#include "files/filedevice.h"
#include "files/posixfiles.h"
#include "pictures/jpegreader.h"
#include "pictures/ownformats.h"
#include "pictures/pngreader.h"
#include "pictures/readers/upright.h"
#include "pictures/region.h"
#include "pictures/streamchecks.h"

namespace forms {

namespace {

qint64& budgetOverride()
{
    static qint64 bytes = 0;
    return bytes;
}

/** Pixel bytes of the loaded pictures that are still held somewhere. */
std::atomic<qint64>& heldBytes()
{
    static std::atomic<qint64> bytes { 0 };
    return bytes;
}

/** A loaded picture's share of the budget, given back when the last copy of the picture goes. */
class BudgetCharge {
public:
    explicit BudgetCharge(qint64 bytes)
        : m_bytes(bytes)
    {
        heldBytes() += m_bytes;
    }
    ~BudgetCharge() { heldBytes() -= m_bytes; }
    BudgetCharge(const BudgetCharge&) = delete;
    BudgetCharge& operator=(const BudgetCharge&) = delete;

private:
    qint64 m_bytes;
};

/** What a new picture may take: the budget less the pictures still shown, which stay until it has loaded. */
qint64 budgetLeft()
{
    return pictureBudget() - heldBytes();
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

/** Pictures from this size on get pixel memory of their own, mapped as huge pages where the kernel allows. */
constexpr qint64 kMappedPixelsFrom = qint64(8) << 20;

struct Mapping {
    void* address;
    std::size_t bytes;
};

void unmapPixels(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->address, mapping->bytes);
    delete mapping;
}

/**
 * An image for the reader to decode into, or a null one to let the reader
 * allocate. Touching a large picture's memory a 4 KiB page at a time costs
 * about a third of a JPEG decode; huge pages cut that to a few faults.
 * Only 32-bit formats are prepared: the reader keeps a prepared image only
 * when size and format are exactly its own.
 */
QImage preparedImage(const QSize& size, QImage::Format format, qint64 bytes)
{
    if (bytes < kMappedPixelsFrom)
        return QImage();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return QImage();
    void* address = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return QImage();
    ::madvise(address, std::size_t(bytes), MADV_HUGEPAGE);
    auto* mapping = new Mapping { address, std::size_t(bytes) };
    return QImage(static_cast<uchar*>(address), size.width(), size.height(), qsizetype(size.width()) * 4, format,
        unmapPixels, mapping);
}

void allowBudget(QImageReader& reader)
{
    // The reader's own limit is in megabytes and refuses more than 128 by default.
    const qint64 megabytes = pictureBudget() >> 20;
    QImageReader::setAllocationLimit(int(std::min<qint64>(megabytes + 1, std::numeric_limits<int>::max())));
    reader.setAutoTransform(true);
}

/** True when the stream is malformed in a way that Qt's reader of format would not notice, or notice too late. */
bool failsStreamCheck(const QByteArray& format, QIODevice& device)
{
    if (format == "bmp")
        return bmpCutShort(device);
    if (format == "png")
        return pngChunkRunsPastEnd(device);
    if (format == "ico" || format == "cur")
        return iconChunkRunsPastEnd(device);
    return false;
}

/** Where our JPEG and PNG readers put the pixels they keep. */
QImage keptPixels(const QSize& size, QImage::Format format)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    QImage prepared = preparedImage(size, format, bytes);
    return prepared.isNull() ? QImage(size, format) : prepared;
}

/**
 * A JPEG or PNG decoded by our own readers, straight into the pixels of the
 * region a screen can show; nothing when they leave the file to Qt's.
 */
std::optional<QImage> decodeRegion(QImageReader& reader, OpenFile& file, const QString& path)
{
    if (reader.format() == "jpeg") {
        const JpegRequest request { reader.size(), reader.transformation(), pictureRegion(), budgetLeft() };
        return readJpeg(file, request, keptPixels, path);
    }
    // Qt's reader turns no PNG; should a later one, the generic path keeps doing it.
    if (reader.format() == "png" && reader.transformation() == QImageIOHandler::TransformationNone)
        return readPng(file, PngRequest { reader.size(), pictureRegion(), budgetLeft() }, keptPixels, path);
    return std::nullopt;
}

/** The picture and the whole picture's size in its own pixels. */
struct Decoded {
    QImage image;
    QSize pixelSize;
};

/** A file Qt's readers refuse: the kinds they leave out go to readers of our own, anything else is undecodable. */
Decoded refusedByQt(QIODevice& device, const QString& path)
{
    if (std::optional<QImage> own = readers::decodeRefusedByQt(device, budgetLeft(), path)) {
        const QSize size = own->size();
        return { std::move(*own), size };
    }
    throw RuntimeError(InvalidPicture, path);
}

Decoded decode(QIODevice& device, OpenFile& file, const QString& path)
{
    // Formats Qt lacks (and TGA in full) go to our own readers, by content.
    if (std::optional<QImage> own = readers::decodeOwnFormat(device, budgetLeft(), path)) {
        const QSize size = own->size();
        return { std::move(*own), size };
    }
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    allowBudget(reader);
    // Checked before the reader takes the size: an icon's reader decodes the picture for it.
    if (!reader.canRead())
        return refusedByQt(device, path);
    if (failsStreamCheck(reader.format(), device))
        throw RuntimeError(InvalidPicture, path);
    if (std::optional<QImage> region = decodeRegion(reader, file, path))
        return { std::move(*region), uprightSize(reader.size(), reader.transformation()) };
    const qint64 bytes = decodedBytes(reader.size());
    if (bytes > budgetLeft())
        throw RuntimeError(OutOfMemory, path);
    QImage image = preparedImage(reader.size(), reader.imageFormat(), bytes);
    if (!reader.read(&image) || image.isNull())
        return refusedByQt(device, path);
    const QSize size = image.size();
    return { std::move(image), size };
}

/**
 * The picture decoded, or the file layer's error for a read that failed:
 * decoders take a failed read for a damaged or short file and make do with
 * what they read.
 */
Decoded decodeRead(QIODevice& device, OpenFile& file, const QString& path)
{
    std::optional<Decoded> decoded;
    try {
        decoded = decode(device, file, path);
    } catch (const RuntimeError&) {
        if (file.readError() == 0)
            throw;
    }
    if (file.readError() != 0)
        raiseForErrno(file.readError(), path);
    return std::move(*decoded);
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
    FileDevice device(file);
    Decoded decoded = decodeRead(device, file, path);
    decoded.image.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
    auto charge = std::make_shared<const BudgetCharge>(decoded.image.sizeInBytes());
    // The pixmap takes over the image's pixels where the formats agree: one copy in memory.
    return Picture(QPixmap::fromImage(std::move(decoded.image)), decoded.pixelSize, std::move(charge));
}

} // namespace forms
