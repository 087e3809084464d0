// SPDX-License-Identifier: MIT
// MacPaint, PICT, QuickTime image and Photo CD through LoadPicture: samples
// written at test time by netpbm and ImageMagick, small files laid out by the
// formats' public descriptions where no writer exists, and cut, corrupt and
// oversized files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "memorypeak.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "picturetestkit.h"
#include "temptree.h"

using namespace forms;

namespace {

using fixtures::appendBe;
using fixtures::appendPictRect;
using fixtures::atom;
using fixtures::difference;
using fixtures::errorOf;
using fixtures::imageDescription;
using fixtures::packBits;
using fixtures::pictEnd;
using fixtures::pictStart;
using fixtures::run;

QImage load(const QString& path)
{
    return LoadPicture(path).pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

/** Blocks of flat colour (few enough for a palette, flat enough for JPEG), odd size. */
QImage blocks(int width, int height)
{
    static const QRgb colours[]
        = { 0xff000000, 0xffffffff, 0xffd02020, 0xff20b040, 0xff2040d0, 0xffe0e020, 0xff20d0d0, 0xff808080 };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(x / 16 + y / 16 * 3) % 8]);
    return image;
}

/** The picture as netpbm's writers read it: PPM, or PBM for a 1-bit picture. */
QByteArray ppm(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, image.depth() == 1 ? "PBM" : "PPM");
    return bytes;
}

#define NEEDS(bytes, program)                                                                                          \
    if ((bytes).isEmpty())                                                                                             \
    GTEST_SKIP() << (program) << " is missing (scripts/install-deps.sh installs it)"

// --- MacPaint ---

/** A 1-bit picture with a diagonal band and a frame, as a PBM for pbmtomacp. */
QImage monoPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, (x == 0 || y == 0 || std::abs(x - y) < 9 || (x / 7 + y / 5) % 4 == 0) ? 0xff000000 : 0xffffffff);
    return image;
}

/** The 128-byte MacBinary header of a file named "obraz" of type PNTG, as the MacBinary description lays it out. */
QByteArray macBinary(qsizetype dataLength)
{
    QByteArray header(128, '\0');
    header[1] = 5;
    header.replace(2, 5, "obraz");
    header.replace(65, 8, "PNTGMPNT");
    QByteArray length;
    appendBe(length, quint32(dataLength), 4);
    header.replace(83, 4, length);
    return header;
}

TEST(MacPictures, MacPaintFromPbmtomacpWithAndWithoutMacBinary)
{
    const QImage full = monoPicture(576, 720);
    const QByteArray paint = run(QStringLiteral("pbmtomacp"), {}, ppm(full.convertToFormat(QImage::Format_Mono)));
    NEEDS(paint, "pbmtomacp");
    fixtures::TempTree tree;
    EXPECT_EQ(difference(load(tree.file(QStringLiteral("a.mac"), paint)), full), 0);
    EXPECT_EQ(difference(load(tree.file(QStringLiteral("b.pntg"), macBinary(paint.size()) + paint)), full), 0);
    // pbmtomacp centres a smaller picture on the white 576 x 720 page.
    const QImage small = monoPicture(300, 200);
    const QByteArray smallPaint = run(QStringLiteral("pbmtomacp"), {}, ppm(small.convertToFormat(QImage::Format_Mono)));
    QImage page(576, 720, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            page.setPixel(138 + x, 260 + y, small.pixel(x, y));
    EXPECT_EQ(difference(load(tree.file(QStringLiteral("c.mac"), smallPaint)), page), 0);
    // Cut short: no reader takes it.
    for (const qsizetype keep : { qsizetype(600), paint.size() / 2, paint.size() - 1 })
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.mac"), paint.left(keep))), InvalidPicture) << keep;
}

// --- PICT ---

struct PictRow {
    const char* name;
    const char* program;
    QStringList arguments;
    int tolerance;
};

const PictRow kPictWriters[] = {
    { "ppmtopict, PackBitsRect with a colour table", "ppmtopict", {}, 0 },
    { "convert, DirectBitsRect 32 bits", "convert",
        { QStringLiteral("ppm:-"), QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("pict:-") },
        0 },
    { "convert, PackBitsRect 8 bits", "convert",
        { QStringLiteral("ppm:-"), QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("pict:-") }, 0 },
    { "convert, QuickTime JPEG", "convert",
        { QStringLiteral("ppm:-"), QStringLiteral("-compress"), QStringLiteral("JPEG"), QStringLiteral("-quality"),
            QStringLiteral("95"), QStringLiteral("pict:-") },
        24 },
};

TEST(MacPictures, PictFromIndependentWritersDecodesToItsSource)
{
    const QImage source = blocks(101, 67);
    fixtures::TempTree tree;
    for (const PictRow& row : kPictWriters) {
        SCOPED_TRACE(row.name);
        const QByteArray pict = run(QString::fromLatin1(row.program), row.arguments, ppm(source));
        NEEDS(pict, row.program);
        const QString path = tree.file(QStringLiteral("a.pct"), pict);
        EXPECT_LE(difference(load(path), source), row.tolerance);
        // Without the 512-byte header that files carry on disk, the same picture.
        EXPECT_LE(difference(load(tree.file(QStringLiteral("b.pict"), pict.mid(512))), source), row.tolerance);
        // Cut into the pixels or before the end opcode: 481.
        for (const qsizetype keep : { qsizetype(530), qsizetype(700), pict.size() / 2, pict.size() - 2 })
            EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.pic"), pict.left(keep))), InvalidPicture) << keep;
    }
}

/**
 * A version 1 picture as Inside Macintosh lays it out: size, frame, version
 * opcode, then BitsRect (a BitMap of rowBytes 2, 10 x 4 pixels) and EndPic.
 */
QByteArray pictVersion1()
{
    QByteArray p(512, '\0');
    appendBe(p, 0, 2);
    appendPictRect(p, QRect(0, 0, 10, 4)); // the frame
    p.append("\x11\x01", 2);
    p.append(char(0x90));
    appendBe(p, 2, 2); // rowBytes, no pixel map
    for (int r = 0; r < 3; ++r) // bounds, source and destination
        appendPictRect(p, QRect(0, 0, 10, 4));
    appendBe(p, 0, 2); // mode
    p.append(QByteArray::fromHex("ffc0"
                                 "8040"
                                 "0000"
                                 "aa80"));
    p.append(char(0xff));
    return p;
}

TEST(MacPictures, PictVersion1BitsRectDrawsItsBitMap)
{
    fixtures::TempTree tree;
    const QImage picture = load(tree.file(QStringLiteral("v1.pict"), pictVersion1()));
    ASSERT_EQ(picture.size(), QSize(10, 4));
    const char* rows[] = { "##########", "#........#", "..........", "#.#.#.#.#." };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(picture.pixel(x, y), rows[y][x] == '#' ? 0xff000000 : 0xffffffff) << x << "," << y;
}

/**
 * A version 2 picture of 4 x 2 direct pixels of 16 bits, packed as runs of
 * words (pack type 3), laid out as Inside Macintosh gives DirectBitsRect:
 * no writer at hand makes these.
 */
QByteArray pictSixteenBits()
{
    QByteArray p = pictStart(2, 4);
    p.append(QByteArray::fromHex("009a"
                                 "000000ff"));
    appendBe(p, 0x8000 | 8, 2); // rowBytes of a pixel map
    appendPictRect(p, QRect(0, 0, 4, 2)); // bounds
    p.append(QByteArray::fromHex("0000"
                                 "0003"
                                 "00000000"
                                 "00480000"
                                 "00480000"
                                 "0010"
                                 "0010"
                                 "0003"
                                 "0005"
                                 "00000000"
                                 "00000000"
                                 "00000000"));
    for (int r = 0; r < 2; ++r) // source and destination
        appendPictRect(p, QRect(0, 0, 4, 2));
    appendBe(p, 0x40, 2);
    p.append(QByteArray::fromHex("09"
                                 "03"
                                 "7c00"
                                 "03e0"
                                 "001f"
                                 "7fff")); // four words as they are
    p.append(QByteArray::fromHex("03"
                                 "fd"
                                 "4210")); // one word four times
    p.append(QByteArray::fromHex("00ff"));
    return p;
}

TEST(MacPictures, PictSixteenBitDirectPixelsInWordRuns)
{
    fixtures::TempTree tree;
    const QImage picture = load(tree.file(QStringLiteral("16.pict"), pictSixteenBits()));
    ASSERT_EQ(picture.size(), QSize(4, 2));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(picture.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(3, 0), qRgb(255, 255, 255));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(picture.pixel(x, 1), qRgb(132, 132, 132));
}

TEST(MacPictures, PictWithoutBitmapsOrTooLargeIsRefused)
{
    fixtures::TempTree tree;
    QByteArray lines = pictStart(100, 100);
    lines.append(QByteArray::fromHex("0020"
                                     "00000000"
                                     "00640064"
                                     "00ff")); // a line, then the end
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("lines.pict"), lines)), InvalidPicture);
    setPictureBudget(qint64(1) << 20);
    QByteArray huge = lines;
    huge.replace(512 + 2, 8, QByteArray::fromHex("0000000075307530")); // a 30000 x 30000 frame
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("huge.pict"), huge)), OutOfMemory);
    setPictureBudget(0);
}

// --- large PICT bitmaps ---

/** How a bitmap's pixels are stored. */
enum class Storage { Bits, PackedBits, PackedEightBits, SixteenBits, ThirtyTwoBits };

/** The number at a place of a large picture: detailed in the corner a screen shows, bands elsewhere that pack small. */
int levelAt(int x, int y)
{
    if (x < 700 && y < 500)
        return (x * 7 + y * 13 + x * y / 50) % 256;
    return (x / 256 + y / 64) % 2 * 255;
}

/** The colour of the eight-bit colour table's entry, and of a direct pixel, for a level. */
QRgb colourOfLevel(int level)
{
    return qRgb(level, 255 - level, level * 3 % 256);
}

/** What a pixel of level shows as once stored: one bit, a colour table entry, 5 bits a channel, or 8. */
QRgb shownColour(Storage storage, int level)
{
    const QRgb colour = colourOfLevel(level);
    const auto five = [](int channel) { return (channel >> 3 << 3) | (channel >> 5); };
    switch (storage) {
    case Storage::Bits:
    case Storage::PackedBits:
        return (level & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    case Storage::SixteenBits:
        return qRgb(five(qRed(colour)), five(qGreen(colour)), five(qBlue(colour)));
    default:
        return colour;
    }
}

/** Row y of a bitmap as stored before packing (a 32-bit row in planes of red, green and blue). */
QByteArray bitmapRow(Storage storage, int y, int width, qsizetype rowBytes)
{
    // Direct pixels of 32 bits are packed as three planes without the pad byte.
    QByteArray row(storage == Storage::ThirtyTwoBits ? qsizetype(width) * 3 : rowBytes, '\0');
    for (int x = 0; x < width; ++x) {
        const int level = levelAt(x, y);
        const QRgb colour = colourOfLevel(level);
        switch (storage) {
        case Storage::Bits:
        case Storage::PackedBits:
            row[x / 8] = char(row[x / 8] | ((level & 1) << (7 - x % 8)));
            break;
        case Storage::PackedEightBits:
            row[x] = char(level);
            break;
        case Storage::SixteenBits:
            qToBigEndian(quint16((qRed(colour) >> 3 << 10) | (qGreen(colour) >> 3 << 5) | (qBlue(colour) >> 3)),
                row.data() + qsizetype(x) * 2);
            break;
        case Storage::ThirtyTwoBits:
            for (int c = 0; c < 3; ++c)
                row[c * width + x] = char(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
            break;
        }
    }
    return row;
}

/** A pixel map's fields after its bounds, as QuickDraw lays them out for indexed and direct pixels alike. */
void appendPixMap(QByteArray& out, quint32 packType, quint32 pixelSize, quint32 components, quint32 componentSize)
{
    appendBe(out, 0, 2); // version
    appendBe(out, packType, 2);
    appendBe(out, 0, 4); // packed size
    appendBe(out, 72 << 16, 4);
    appendBe(out, 72 << 16, 4);
    appendBe(out, 0, 2); // pixel type
    for (const quint32 v : { pixelSize, components, componentSize })
        appendBe(out, v, 2);
    out.append(QByteArray(12, '\0')); // plane bytes, colour table handle, reserved
}

/** The opcode of a bitmap, pixmap or direct pixmap of size, up to its placement. */
QByteArray bitmapHeader(Storage storage, const QSize& size, qsizetype rowBytes)
{
    QByteArray h;
    const QRect bounds(QPoint(0, 0), size);
    switch (storage) {
    case Storage::Bits:
    case Storage::PackedBits:
        appendBe(h, storage == Storage::Bits ? 0x90 : 0x98, 2);
        appendBe(h, quint32(rowBytes), 2);
        appendPictRect(h, bounds);
        break;
    case Storage::PackedEightBits:
        appendBe(h, 0x98, 2);
        appendBe(h, 0x8000 | quint32(rowBytes), 2);
        appendPictRect(h, bounds);
        appendPixMap(h, 0, 8, 1, 8);
        appendBe(h, 0, 4); // the colour table: seed, flags, last entry, then the entries
        appendBe(h, 0, 2);
        appendBe(h, 255, 2);
        for (int i = 0; i < 256; ++i) {
            const QRgb colour = colourOfLevel(i);
            appendBe(h, quint32(i), 2);
            for (const int channel : { qRed(colour), qGreen(colour), qBlue(colour) })
                appendBe(h, quint32(channel) * 257, 2);
        }
        break;
    case Storage::SixteenBits:
    case Storage::ThirtyTwoBits:
        appendBe(h, 0x9a, 2);
        appendBe(h, 0xff, 4); // base address
        appendBe(h, 0x8000 | quint32(rowBytes), 2);
        appendPictRect(h, bounds);
        if (storage == Storage::SixteenBits)
            appendPixMap(h, 3, 16, 3, 5);
        else
            appendPixMap(h, 4, 32, 3, 8);
        break;
    }
    return h;
}

/** Bytes a stored row of width pixels takes, before packing. */
qsizetype rowBytesOf(Storage storage, int width)
{
    switch (storage) {
    case Storage::Bits:
    case Storage::PackedBits:
        return qsizetype(width + 15) / 16 * 2;
    case Storage::PackedEightBits:
        return qsizetype(width + 1) / 2 * 2;
    case Storage::SixteenBits:
        return qsizetype(width) * 2;
    default:
        return qsizetype(width) * 4;
    }
}

/**
 * A picture of one bitmap of size whose source rectangle is drawn into
 * destination, in a frame that ends where destination ends. Its rows are
 * packed one by one unless stored as they are.
 */
QByteArray pictOfBitmap(Storage storage, const QSize& size, const QRect& source, const QRect& destination)
{
    QByteArray p = pictStart(quint32(destination.bottom() + 1), quint32(destination.right() + 1));
    const qsizetype rowBytes = rowBytesOf(storage, size.width());
    p += bitmapHeader(storage, size, rowBytes);
    appendPictRect(p, source);
    appendPictRect(p, destination);
    appendBe(p, 0, 2); // copy mode
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray row = bitmapRow(storage, y, size.width(), rowBytes);
        if (storage == Storage::Bits) {
            p += row;
            continue;
        }
        const QByteArray packed = packBits(row, storage == Storage::SixteenBits ? 2 : 1);
        appendBe(p, quint32(packed.size()), rowBytes > 250 ? 2 : 1);
        p += packed;
    }
    return pictEnd(p);
}

/** The same, drawn unscaled where it lies. */
QByteArray pictOfBitmap(Storage storage, const QSize& size)
{
    const QRect whole(QPoint(0, 0), size);
    return pictOfBitmap(storage, size, whole, whole);
}

TEST(MacPictures, APictBitmapLargerThanTheBudgetShowsItsRegionInLittleMemory)
{
    struct Row {
        const char* name;
        Storage storage;
        QSize size;
        qint64 budget; ///< 0: the machine's
    };
    // Each would take more than its budget whole: 1.6 GB, 108 MB and 48 MB against 16 MB.
    const Row rows[] = {
        { "1-bit PackBits bitmap", Storage::PackedBits, QSize(20000, 20000), 0 },
        { "1-bit bitmap stored as is", Storage::Bits, QSize(9000, 3000), qint64(16) << 20 },
        { "8-bit PackBits pixmap", Storage::PackedEightBits, QSize(4000, 3000), qint64(16) << 20 },
        { "16-bit direct pixmap in word runs", Storage::SixteenBits, QSize(4000, 3000), qint64(16) << 20 },
        { "32-bit direct pixmap in planes", Storage::ThirtyTwoBits, QSize(4000, 3000), qint64(16) << 20 },
    };
    const QSize region(640, 480);
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setPictureRegion(region);
        setPictureBudget(row.budget);
        const QString path = tree.file(QStringLiteral("large.pict"), pictOfBitmap(row.storage, row.size));
        Picture picture;
        const qint64 growth = fixtures::peakMemoryGrowth([&] { picture = LoadPicture(path); });
        EXPECT_LT(growth, qint64(40) << 20);
        EXPECT_EQ(picture.size(), row.size);
        const QImage shown = picture.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), region);
        int wrong = 0;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x)
                wrong += shown.pixel(x, y) != shownColour(row.storage, levelAt(x, y));
        EXPECT_EQ(wrong, 0);
    }
    setPictureRegion(QSize());
    setPictureBudget(0);
}

TEST(MacPictures, APlacedOrScaledPictBitmapKeepsThePixelsItShowsWhole)
{
    struct Row {
        const char* name;
        QRect source; ///< in the bitmap of 3000 x 2000
        QRect destination; ///< in the frame
    };
    // Scales whose sample points never fall on a pixel's edge, where rounding could pick either neighbour.
    const Row rows[] = {
        { "a part, moved", QRect(100, 50, 2000, 1500), QRect(30, 20, 2000, 1500) },
        { "enlarged twice", QRect(10, 10, 1000, 800), QRect(0, 0, 2000, 1600) },
        { "reduced to three fifths", QRect(0, 0, 3000, 2000), QRect(5, 7, 1800, 1200) },
        { "beyond the region", QRect(0, 0, 3000, 2000), QRect(700, 0, 3000, 2000) },
    };
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.file(QStringLiteral("placed.pict"),
            pictOfBitmap(Storage::PackedEightBits, QSize(3000, 2000), row.source, row.destination));
        setPictureRegion(QSize(100000, 100000));
        const QImage whole = load(path);
        ASSERT_EQ(whole.size(), QSize(row.destination.right() + 1, row.destination.bottom() + 1));
        for (const QSize region : { QSize(640, 480), QSize(333, 251) }) {
            setPictureRegion(region);
            setPictureBudget(qint64(8) << 20); // a third of the bitmap whole
            EXPECT_EQ(difference(load(path), whole.copy(QRect(QPoint(0, 0), region))), 0) << region.width();
            setPictureBudget(0);
        }
    }
    setPictureRegion(QSize());
}

// --- QuickTime image ---

QByteArray rawRgb(const QImage& image)
{
    QByteArray data;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            data.append(char(qRed(p)));
            data.append(char(qGreen(p)));
            data.append(char(qBlue(p)));
        }
        if ((image.width() * 3) % 2)
            data.append('\0'); // rows are padded to an even length
    }
    return data;
}

TEST(MacPictures, QuickTimeImagesOfJpegPngAndRawDataDecode)
{
    const QImage source = blocks(45, 31);
    const QByteArray jpeg = run(QStringLiteral("convert"),
        { QStringLiteral("ppm:-"), QStringLiteral("-quality"), QStringLiteral("95"), QStringLiteral("jpeg:-") },
        ppm(source));
    const QByteArray png
        = run(QStringLiteral("convert"), { QStringLiteral("ppm:-"), QStringLiteral("png:-") }, ppm(source));
    NEEDS(jpeg, "convert");
    struct Row {
        const char* codec;
        QByteArray data;
        int depth;
        int tolerance;
    } rows[] = { { "jpeg", jpeg, 24, 24 }, { "png ", png, 24, 0 }, { "raw ", rawRgb(source), 24, 0 } };
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.codec);
        const QByteArray file
            = atom("idsc", imageDescription(row.codec, 45, 31, row.data.size(), row.depth)) + atom("idat", row.data);
        EXPECT_LE(difference(load(tree.file(QStringLiteral("a.qtif"), file)), source), row.tolerance);
        // Data first, then the description: the order of atoms does not matter.
        const QByteArray swapped
            = atom("idat", row.data) + atom("idsc", imageDescription(row.codec, 45, 31, row.data.size(), row.depth));
        EXPECT_LE(difference(load(tree.file(QStringLiteral("b.qti"), swapped)), source), row.tolerance);
        for (const qsizetype keep : { qsizetype(20), qsizetype(100), file.size() - 1 })
            EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.qti"), file.left(keep))), InvalidPicture) << keep;
    }
    // A codec the reader does not know, and a PNG posing as JPEG: Qt's JPEG reader alone is asked.
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("rle.qtif"),
                  atom("idsc", imageDescription("rle ", 45, 31, 10)) + atom("idat", QByteArray(10, 'x')))),
        InvalidPicture);
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("png.qtif"),
                  atom("idsc", imageDescription("jpeg", 45, 31, png.size())) + atom("idat", png))),
        InvalidPicture);
    // A PNG whose last chunk declares far more than the file holds: refused before anything is allocated for it.
    const QByteArray overlong = fixtures::withOverlongTextChunk(png);
    const QString cut = tree.file(QStringLiteral("overlong-text-chunk.qtif"),
        atom("idsc", imageDescription("png ", 45, 31, overlong.size())) + atom("idat", overlong));
    int number = 0;
    EXPECT_LT(fixtures::peakMemoryGrowth([&] { number = errorOf(cut); }), qint64(256) << 20);
    EXPECT_EQ(number, InvalidPicture);
}

// --- Photo CD ---

/** A pac whose base picture is made of 96-pixel column bands, each of one PhotoYCC triple. */
QByteArray photoCd(const QList<std::array<int, 3>>& bands, int orientation)
{
    return fixtures::photoCdOf([&bands](int x, int) { return bands[x / 96]; }, orientation);
}

TEST(MacPictures, PhotoCdBasePictureWithKodaksColourConversion)
{
    // PhotoYCC triples (luma, chroma 1, chroma 2) and the RGB the published conversion gives:
    // L = 1.3584 Y, C1' = 2.2179 (C1 - 156), C2' = 1.8215 (C2 - 137);
    // R = L + C2', G = L - 0.194 C1' - 0.509 C2', B = L + C1', clipped to 0..255.
    const QList<std::array<int, 3>> bands = { { 0, 156, 137 }, { 92, 156, 137 }, { 182, 156, 137 }, { 100, 120, 190 },
        { 120, 200, 110 }, { 60, 156, 180 }, { 150, 140, 150 }, { 200, 156, 137 } };
    const QRgb expected[] = { qRgb(0, 0, 0), qRgb(125, 125, 125), qRgb(247, 247, 247), qRgb(232, 102, 56),
        qRgb(114, 169, 255), qRgb(160, 42, 82), qRgb(227, 199, 168), qRgb(255, 255, 255) };
    fixtures::TempTree tree;
    const QByteArray pac = photoCd(bands, 0);
    const QImage picture = load(tree.file(QStringLiteral("a.pcd"), pac));
    ASSERT_EQ(picture.size(), QSize(768, 512));
    for (int band = 0; band < 8; ++band) {
        SCOPED_TRACE(band);
        const QRgb got = picture.pixel(band * 96 + 40, 300);
        EXPECT_LE(std::abs(qRed(got) - qRed(expected[band])), 1);
        EXPECT_LE(std::abs(qGreen(got) - qGreen(expected[band])), 1);
        EXPECT_LE(std::abs(qBlue(got) - qBlue(expected[band])), 1);
    }
    // Turned as the pac says: 1 is a picture lying on its left side.
    const QImage turned = load(tree.file(QStringLiteral("b.pcd"), photoCd(bands, 1)));
    ASSERT_EQ(turned.size(), QSize(512, 768));
    EXPECT_EQ(turned.pixel(200, 767 - 10), picture.pixel(10, 200)); // the first band lies at the bottom
    // Cut into the base picture: 481.
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut.pcd"), pac.left(pac.size() - 1))), InvalidPicture);
    EXPECT_EQ(errorOf(tree.file(QStringLiteral("cut2.pcd"), pac.left(4096))), InvalidPicture);
}

TEST(MacPictures, PhotoCdFromImageMagickKeepsItsLayoutAndOrientation)
{
    // ImageMagick stores luma about 1.1 times the value the published scale gives, so only
    // places and hues are compared here: red above blue, in a portrait picture.
    QImage portrait(512, 768, QImage::Format_RGB32);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 512; ++x)
            portrait.setPixel(x, y, y < 384 ? 0xffc02020 : 0xff2020c0);
    const QByteArray pac
        = run(QStringLiteral("convert"), { QStringLiteral("ppm:-"), QStringLiteral("pcd:-") }, ppm(portrait));
    NEEDS(pac, "convert");
    fixtures::TempTree tree;
    const QImage picture = load(tree.file(QStringLiteral("im.pcd"), pac));
    ASSERT_EQ(picture.size(), QSize(512, 768));
    const QRgb top = picture.pixel(256, 100);
    const QRgb bottom = picture.pixel(256, 700);
    EXPECT_GT(qRed(top), qBlue(top) + 100);
    EXPECT_GT(qBlue(bottom), qRed(bottom) + 100);
}

// --- names without a format of their own ---

TEST(MacPictures, NamesWithoutAFormatOfTheirOwnAreTriedAgainstEveryReader)
{
    fixtures::TempTree tree;
    const QByteArray pict = pictVersion1();
    for (const char* name : { "a.bif", "a.ss2", "a.drw", "a.drt" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(tree.file(QLatin1String(name), pict)).size(), QSize(10, 4));
        EXPECT_EQ(errorOf(tree.file(QStringLiteral("junk-") + QLatin1String(name), QByteArray(3000, '\x5a'))),
            InvalidPicture);
    }
}

} // namespace
