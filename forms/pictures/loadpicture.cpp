// SPDX-License-Identifier: MIT
#include "pictures/loadpicture.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

#include <QColorSpace>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "errors/runtimeerror.h"
#include "files/filedevice.h"
#include "files/posixfiles.h"
#include "pictures/colourconversion.h"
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

/** The most one picture's decoding may take, however much memory the machine has. */
constexpr qint64 kDecodeBudgetCeiling = qint64(512) << 20;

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

/** A file read at offsets by the JPEG and PNG readers. */
ByteSource sourceOf(const OpenFile& file)
{
    return { [&file](char* buffer, qint64 count, qint64 offset) { return file.readAt(buffer, count, offset); },
        file.size() };
}

/** Where our JPEG and PNG readers put the pixels they keep. */
QImage keptPixels(const QSize& size, QImage::Format format)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    QImage prepared = preparedImage(size, format, bytes);
    return prepared.isNull() ? QImage(size, format) : prepared;
}

/** The picture, the whole picture's size in its own pixels and what its colours mean. */
struct Decoded {
    QImage image;
    QSize pixelSize;
    QByteArray profile; ///< empty for sRGB
    bool cmyk = false; ///< image holds inverted CMYK, for profile
    bool onScreen = false; ///< image already holds the screen's colours: profile and cmyk are spent
};

Decoded decodedOf(readers::Result&& result)
{
    const QSize whole = result.wholeSize();
    return { std::move(result.image), whole, std::move(result.profile), result.cmyk };
}

/**
 * A picture's colours as the screen's profile shows them. A profile that
 * cannot be used leaves the picture as an untagged one: sRGB.
 */
void toScreenColours(QImage& image, const QByteArray& profile, bool cmyk, colour::Cores cores)
{
    const colour::Pixels pixels = cmyk ? colour::Pixels::InvertedCmyk : colour::Pixels::Rgb;
    if (colour::toScreenColours(image, profile, pixels, cores))
        return;
    if (cmyk)
        invertedCmykToRgb(image);
    colour::toScreenColours(image, {}, colour::Pixels::Rgb, cores);
}

void toScreenColours(Decoded& decoded)
{
    if (!decoded.onScreen)
        toScreenColours(decoded.image, decoded.profile, decoded.cmyk, colour::Cores::All);
}

/**
 * A JPEG or PNG decoded by our own readers, straight into the pixels of the
 * region a screen can show; nothing when they leave the file to Qt's. A
 * JPEG's kept pixels take the screen's colours on one core while the other
 * decodes the rows below them.
 */
std::optional<Decoded> decodeRegion(QImageReader& reader, OpenFile& file, const QString& path)
{
    if (reader.format() == "jpeg") {
        JpegRequest request { reader.size(), reader.transformation(), pictureRegion(), budgetLeft(), true, {} };
        bool onScreen = false;
        request.besideRowsBelow = [&onScreen](QImage& kept, const QByteArray& profile, bool cmyk) {
            toScreenColours(kept, profile, cmyk, colour::Cores::One);
            onScreen = true;
        };
        std::optional<readers::Result> jpeg = readers::pictureOf(readJpeg(sourceOf(file), request, keptPixels), path);
        if (!jpeg)
            return std::nullopt;
        Decoded decoded = decodedOf(std::move(*jpeg));
        decoded.onScreen = onScreen;
        return decoded;
    }
    // Qt's reader turns no PNG; should a later one, the generic path keeps doing it.
    if (reader.format() == "png" && reader.transformation() == QImageIOHandler::TransformationNone) {
        const PngRequest request { reader.size(), pictureRegion(), budgetLeft() };
        if (std::optional<readers::Result> png = readers::pictureOf(readPng(sourceOf(file), request, keptPixels), path))
            return decodedOf(std::move(*png));
    }
    return std::nullopt;
}

/** What our own readers may keep: the region a screen shows, within what the budget leaves. */
readers::Limits ownLimits()
{
    return { budgetLeft(), pictureRegion() };
}

/** A file Qt's readers refuse: the kinds they leave out go to readers of our own, anything else is undecodable. */
Decoded refusedByQt(QIODevice& device, const QString& path)
{
    if (std::optional<readers::Result> own = readers::decodeRefusedByQt(device, ownLimits(), path))
        return decodedOf(std::move(*own));
    throw RuntimeError(InvalidPicture, path);
}

/** The colour profile of a picture Qt's reader decoded: a BMP's header's, or what the reader found. */
QByteArray profileOfQtsPicture(const QByteArray& format, const QImage& image, OpenFile& file)
{
    if (format != "bmp")
        return image.colorSpace().iccProfile();
    QByteArray head(readers::kHeadBytes, Qt::Uninitialized);
    head.truncate(qsizetype(std::max<qint64>(0, file.readAt(head.data(), head.size(), 0))));
    return readers::bmpProfile(head, [&file](qint64 at, qint64 count) {
        QByteArray bytes(qsizetype(count), Qt::Uninitialized);
        return file.readAt(bytes.data(), count, at) == count ? bytes : QByteArray();
    });
}

Decoded decode(QIODevice& device, OpenFile& file, const QString& path)
{
    // Formats Qt lacks (and TGA in full) go to our own readers, by content.
    if (std::optional<readers::Result> own = readers::decodeOwnFormat(device, ownLimits(), path))
        return decodedOf(std::move(*own));
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    allowBudget(reader);
    // Checked before the reader takes the size: an icon's reader decodes the picture for it.
    if (!reader.canRead())
        return refusedByQt(device, path);
    if (failsStreamCheck(reader.format(), device))
        throw RuntimeError(InvalidPicture, path);
    if (std::optional<Decoded> region = decodeRegion(reader, file, path))
        return std::move(*region);
    const qint64 bytes = decodedBytes(reader.size());
    if (bytes > budgetLeft())
        throw RuntimeError(OutOfMemory, path);
    QImage image = preparedImage(reader.size(), reader.imageFormat(), bytes);
    const QByteArray format = reader.format(); // the reader forgets it once it has read
    if (!reader.read(&image) || image.isNull())
        return refusedByQt(device, path);
    const QSize size = image.size();
    QByteArray profile = profileOfQtsPicture(format, image, file);
    return { std::move(image), size, std::move(profile) };
}

/** Bytes a shown pixmap holds, at its real depth. */
qint64 heldBytesOf(const QPixmap& pixmap)
{
    return (qint64(pixmap.width()) * pixmap.height() * std::max(pixmap.depth(), 8) + 7) / 8;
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
    return budgetOverride() > 0 ? budgetOverride() : std::min(kDecodeBudgetCeiling, machineMemory() / 16);
}

void setPictureBudget(qint64 bytes)
{
    budgetOverride() = bytes;
}

namespace {

/** The file as it is now: which file, its size and when it last changed. */
std::shared_ptr<const PictureSource> stampOf(const OpenFile& file, const QString& path)
{
    struct stat info { };
    if (::fstat(file.descriptor(), &info) != 0)
        return nullptr;
    return std::make_shared<const PictureSource>(PictureSource { path, quint64(info.st_dev), quint64(info.st_ino),
        qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec });
}

Picture loadOpened(OpenFile& file, const QString& path)
{
    FileDevice device(file);
    Decoded decoded = decodeRead(device, file, path);
    toScreenColours(decoded);
    decoded.image.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
    // The pixmap takes over the image's pixels where the formats agree: one copy in memory.
    QPixmap pixmap = QPixmap::fromImage(std::move(decoded.image));
    // Charged as held: a 1-bit picture's pixmap takes 32 bits a pixel all the same.
    auto charge = std::make_shared<const BudgetCharge>(heldBytesOf(pixmap));
    return Picture(std::move(pixmap), decoded.pixelSize, std::move(charge)).withSource(stampOf(file, path));
}

} // namespace

Picture LoadPicture(const QString& path)
{
    OpenFile file(path);
    return loadOpened(file, path);
}

Picture widenedPicture(const Picture& picture, const QSize& needed)
{
    const std::shared_ptr<const PictureSource>& source = picture.source();
    const QSize kept = picture.pixmap().size();
    const QSize wanted = needed.boundedTo(picture.pixelSize());
    if (!source || !picture.isRegion() || (kept.width() >= wanted.width() && kept.height() >= wanted.height()))
        return picture;
    try {
        OpenFile file(source->path);
        const std::shared_ptr<const PictureSource> now = stampOf(file, source->path);
        if (!now || *now != *source)
            return picture;
        Picture wider = loadOpened(file, source->path);
        return wider.pixmap().width() >= kept.width() && wider.pixmap().height() >= kept.height() ? wider : picture;
    } catch (const RuntimeError&) {
        return picture; // the region shown so far stays
    }
}

} // namespace forms
