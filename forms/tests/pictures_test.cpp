// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "pictures/loadpicture.h"
#include "picturetestkit.h"
#include "temptree.h"

using namespace forms;

namespace {

using fixtures::errorOf;

/** A small picture with four known colours, one per quadrant. */
QImage quadrants(int width, int height)
{
    // Format_RGB32 has no alpha channel. A pixel on or past the halfway line belongs to the right
    // or bottom quadrant, so a 40 x 20 picture splits at x = 20 and y = 10.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y, right ? (bottom ? 0xff0000ff : 0xff00ff00) : (bottom ? 0xffffffff : 0xffff0000));
        }
    }
    return image;
}

/** The quadrants picture as another program wrote it: Qt cannot write GIF. */
QByteArray quadrantsGif()
{
    return QByteArray::fromHex(
        "47494638396128001400f10300ff000000ff000000ffffffff21f90400000000002c0000000028001400000250848f99c1ed"
        "ff9494b0d6898fdd2d67ce7918b889136999140aa90adbba081cc91add0cfacef7bd000c0a87439fd1484c268fcc9df2196c"
        "36a1502993fab41eb14a2d924bf4fac061318f5c343bd1c102003b");
}

// For GIF the image argument is ignored and the fixed bytes of quadrantsGif come back, so only
// callers that want that picture may ask for GIF. Every other format goes through Qt's writer at
// quality 100.
QByteArray encoded(const QImage& image, const char* format)
{
    if (qstrcmp(format, "gif") == 0)
        return quadrantsGif();
    return fixtures::qtWritten(image, format, 100);
}

/** A BMP header that declares a picture far larger than its few bytes. */
QByteArray bmpHeader(qint32 width, qint32 height)
{
    // The 54 zero bytes hold the file and info headers. put32 stores each field little-endian,
    // lowest byte first, e.g. 118 as 76 00 00 00.
    QByteArray header(54, '\0');
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((value >> (8 * i)) & 0xff);
    };
    header[0] = 'B';
    header[1] = 'M';
    // The declared file size, 54 + 64 = 118, matches the header plus the 64 filler bytes appended
    // at the end, so only the declared width and height are out of proportion.
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    // A negative width goes in as its two's-complement bit pattern, which the negative-width error
    // row relies on.
    put32(18, quint32(width));
    put32(22, quint32(height));
    header[26] = 1;
    header[28] = 24;
    // The 64 bytes of 0x7f are all the pixel data there is, far short of what the declared width
    // and height need at 24 bits.
    return header + QByteArray(64, '\x7f');
}

quint32 crc32(const QByteArray& bytes)
{
    // This is reflected CRC-32 with polynomial 0xedb88320, the checksum PNG chunks carry, so the
    // built header chunk passes a reader's checksum test. Starting from all ones and inverting at
    // the end belong to that standard.
    quint32 crc = 0xffffffff;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    // Most significant byte first, e.g. 13 becomes 00 00 00 0d, the byte order PNG uses for
    // lengths and fields.
    const char bytes[] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return QByteArray(bytes, 4);
}

/** A PNG signature and a valid header chunk declaring the size, then a little image data. */
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The header chunk's data is 4 + 4 + 5 = 13 bytes, the length written before it. The CRC
    // covers the type and data but not the length, as PNG defines it.
    QByteArray chunk = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk));
    const QByteArray data = "IDAT" + QByteArray(16, '\0');
    // A 16-byte image data chunk follows, so the file does hold image data, but far too little for
    // the declared rows.
    return png + bigEndian(16) + data + bigEndian(crc32(data));
}

/** A small JPEG whose frame header is made to declare width x height: its data holds a few blocks. */
QByteArray jpegDeclaring(quint16 width, quint16 height)
{
    QByteArray jpeg = encoded(quadrants(16, 16), "jpeg");
    // This finds the baseline frame header. Its two-byte length and one-byte precision come first,
    // so height sits at +5 and width at +7, both big-endian.
    const qsizetype frame = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

// lossless picks exact colour comparison; otherwise each channel may differ by up to 8.
struct FormatRow {
    const char* format;
    const char* name;
    bool lossless;
};

// format chooses the encoder and name the file name it is written under, so the last row tests
// content against a misleading extension.
const FormatRow kFormats[] = {
    { "png", "a.png", true }, { "bmp", "a.bmp", true }, { "gif", "a.gif", true }, { "tiff", "a.tif", true },
    { "jpeg", "a.jpg", false }, { "png", "png-named.tga", true }, // the content decides, not the extension
};

TEST(LoadPicture, DecodesEveryCommonFormatToItsPixels)
{
    fixtures::TempTree tree;
    const QImage original = quadrants(40, 20);
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        // Every row writes into the same tree, and its name is also the trace label shown on
        // failure.
        const QString path = tree.file(QString::fromLatin1(row.name), encoded(original, row.format));
        const Picture picture = LoadPicture(path);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(40, 20));
        const QImage shown = picture.pixmap().toImage();
        // There is one point well inside each quadrant of the 40 x 20 picture: (5,5) top left,
        // (35,5) top right, (5,15) bottom left, (35,15) bottom right. They stay away from the
        // quadrant borders, where JPEG blurs colours.
        for (const QPoint at : { QPoint(5, 5), QPoint(35, 5), QPoint(5, 15), QPoint(35, 15) }) {
            const QColor want = original.pixelColor(at);
            const QColor got = shown.pixelColor(at);
            if (row.lossless) {
                EXPECT_EQ(got.rgb(), want.rgb());
            } else {
                EXPECT_NEAR(got.red(), want.red(), 8);
                EXPECT_NEAR(got.green(), want.green(), 8);
                EXPECT_NEAR(got.blue(), want.blue(), 8);
            }
        }
    }
}

TEST(LoadPicture, AnOddlyNamedFileOpensByteExactly)
{
    fixtures::TempTree tree;
    // The name is given as raw bytes rather than as a QString, so the load passes only if the path
    // reaches those same bytes on disk.
    const QString path = tree.fileWithRawName("\x9a\x61lat.png", encoded(quadrants(4, 4), "png"));
    EXPECT_EQ(LoadPicture(path).size(), QSize(4, 4));
}

// make builds the bad input under the tree and returns its path; number is the error errorOf must
// report for it.
struct ErrorRow {
    const char* name;
    QString (*make)(fixtures::TempTree&);
    int number;
};

const ErrorRow kErrors[] = {
    { "missing file", [](fixtures::TempTree& t) { return t.path() + QStringLiteral("/missing.png"); }, 53 },
    { "missing folder", [](fixtures::TempTree& t) { return t.path() + QStringLiteral("/gone/a.png"); }, 76 },
    { "text named .jpg",
        [](fixtures::TempTree& t) { return t.file(QStringLiteral("letter.jpg"), "Dear reader,\nthis is text.\n"); },
        481 },
    { "zero bytes", [](fixtures::TempTree& t) { return t.file(QStringLiteral("empty.png")); }, 481 },
    { "truncated PNG",
        [](fixtures::TempTree& t) {
            // The 60 bytes keep the 8-byte signature and the 25-byte header chunk, then stop
            // inside the next chunk.
            return t.file(QStringLiteral("truncated-after-header.png"), encoded(quadrants(64, 64), "png").left(60));
        },
        481 },
    { "truncated JPEG",
        [](fixtures::TempTree& t) {
            return t.file(QStringLiteral("truncated.jpg"), encoded(quadrants(64, 64), "jpeg").left(200));
        },
        481 },
    { "BMP cut in its pixel rows",
        [](fixtures::TempTree& t) {
            const QByteArray bmp = encoded(quadrants(64, 64), "bmp");
            // The header is small against 64 x 64 pixels of data, so half the file ends among the
            // pixel rows.
            return t.file(QStringLiteral("cut-in-rows.bmp"), bmp.left(bmp.size() / 2));
        },
        481 },
    { "PNG cut in its pixel data",
        [](fixtures::TempTree& t) {
            const QByteArray png = encoded(quadrants(64, 64), "png");
            return t.file(QStringLiteral("cut-in-data.png"), png.left(png.size() * 3 / 4));
        },
        481 },
    { "JPEG cut in its scan",
        [](fixtures::TempTree& t) {
            const QByteArray jpeg = encoded(quadrants(64, 64), "jpeg");
            return t.file(QStringLiteral("cut-in-scan.jpg"), jpeg.left(jpeg.size() * 3 / 4));
        },
        481 },
    { "BMP header declaring 100000 x 100000, beyond what the reader accepts",
        [](fixtures::TempTree& t) { return t.file(QStringLiteral("huge-header.bmp"), bmpHeader(100000, 100000)); },
        481 },
    // Only the region a screen shows is kept, so the budget allows it: its missing rows refuse it.
    { "PNG header declaring 100000 x 100000 with a few bytes of data",
        [](fixtures::TempTree& t) { return t.file(QStringLiteral("huge-header.png"), pngHeader(100000, 100000)); },
        481 },
    { "JPEG of a few hundred bytes declaring 6000 x 6000",
        [](fixtures::TempTree& t) { return t.file(QStringLiteral("forged-size.jpg"), jpegDeclaring(6000, 6000)); },
        481 },
    { "header declaring a negative width",
        [](fixtures::TempTree& t) { return t.file(QStringLiteral("negative.bmp"), bmpHeader(-5, 10)); }, 481 },
    { "a folder", [](fixtures::TempTree& t) { return t.folder(QStringLiteral("folder.png")); }, 75 },
    { "a FIFO",
        [](fixtures::TempTree& t) {
            // Opening a FIFO that has no writer blocks under POSIX, so this row checks that the
            // load does not wait on it. It expects the same number as a folder.
            QString path = t.path() + QStringLiteral("/pipe.png");
            ::mkfifo(encodeName(path).constData(), 0600);
            return path;
        },
        75 },
};

TEST(LoadPicture, EachFailureHasItsNumberAndNeverHangsOrCrashes)
{
    fixtures::TempTree tree;
    for (const ErrorRow& row : kErrors) {
        SCOPED_TRACE(row.name);
        // errorOf returns 0 when the load succeeds, so a row that loads fails against its nonzero
        // number.
        EXPECT_EQ(errorOf(row.make(tree)), row.number);
    }
}

/** An icon file whose one picture is the PNG png. */
QByteArray iconOf(const QByteArray& png)
{
    QByteArray icon = QByteArray::fromHex("000001000100" // reserved, an icon, one picture
                                          "080800000100200000000000" // 8 x 8, 1 plane, 32 bits, size to come
                                          "16000000"); // the picture right after the directory
    // The picture's byte count goes into the directory entry's size field, the four zero bytes 14
    // in, little-endian. The offset 0x16 = 22 = 6 + 16 places the PNG right after the 6-byte
    // header and the 16-byte entry.
    qToLittleEndian<quint32>(quint32(png.size()), icon.data() + 14);
    return icon + png;
}

TEST(LoadPicture, AChunkDeclaringGigabytesIsRefusedWithoutAllocatingThem)
{
    // The chunk declares almost 2 GiB, so a load that allocated it up front would pass the 256 MiB
    // ceiling checked below.
    const QByteArray png = fixtures::withOverlongTextChunk(encoded(quadrants(8, 8), "png"));
    const struct {
        const char* name;
        QByteArray content;
    } rows[] = { { "overlong-text-chunk.png", png }, { "overlong-text-chunk.ico", iconOf(png) },
        { "overlong-text-chunk.ani", fixtures::aniOf(iconOf(png)) } };
    fixtures::TempTree tree;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.file(QString::fromLatin1(row.name), row.content);
        int number = 0;
        const qint64 growth = fixtures::peakMemoryGrowth([&] { number = errorOf(path); });
        EXPECT_EQ(number, InvalidPicture);
        EXPECT_LT(growth, qint64(256) << 20);
    }
    // The same files with their picture whole open.
    const QByteArray whole = encoded(quadrants(8, 8), "png");
    // The same containers around a whole PNG still load, so the refusal above comes from the
    // overlong chunk, not from the ICO or ANI wrapping.
    EXPECT_EQ(LoadPicture(tree.file(QStringLiteral("whole.ico"), iconOf(whole))).size(), QSize(8, 8));
    EXPECT_EQ(LoadPicture(tree.file(QStringLiteral("whole.ani"), fixtures::aniOf(iconOf(whole)))).size(), QSize(8, 8));
}

TEST(LoadPicture, ALargePhotoOpens)
{
    // 10000 x 8000 is 320 MB decoded: more than the reader's own default limit.
    QImage photo(10000, 8000, QImage::Format_RGB32);
    // One flat colour keeps the file small while the decoded size stays 10000 x 8000 x 4 =
    // 320,000,000 bytes.
    photo.fill(0xff336699);
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("photo.jpg"), encoded(photo, "jpeg"));
    // This releases the test's own 320 MB copy before the load.
    photo = QImage();
    const Picture picture = LoadPicture(path);
    EXPECT_EQ(picture.size(), QSize(10000, 8000));
}

TEST(LoadPicture, TheBestPackedJpegsStillOpen)
{
    // One flat colour packs to about a bit per block: the least a JPEG's blocks can take.
    fixtures::TempTree tree;
    QImage flat(2400, 1600, QImage::Format_Grayscale8);
    flat.fill(0x80);
    for (const bool progressive : { false, true }) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        // Quality 0 with optimised writing, baseline or progressive as the row says, packs the
        // flat picture as tightly as Qt's writer can.
        const QByteArray bytes = fixtures::qtWritten(flat, "jpeg", 0, progressive, true);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(LoadPicture(tree.file(QStringLiteral("flat.jpg"), bytes)).size(), flat.size());
    }
}

TEST(LoadPicture, AJpegIsTurnedUprightAsItsExifOrientationSaysLikeQtsOwnReader)
{
    fixtures::TempTree tree;
    const QImage picture = quadrants(48, 32);
    // All eight EXIF orientations are tried, and Qt's own reader with auto-transform is the
    // reference each one must match.
    for (quint16 orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = tree.file(
            QStringLiteral("o%1.jpg").arg(orientation), fixtures::orientedJpeg(encoded(picture, "jpeg"), orientation));
        QImageReader reference(path);
        reference.setAutoTransform(true);
        const QImage expected = reference.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        const QImage loaded = LoadPicture(path).pixmap().toImage().convertToFormat(QImage::Format_RGB32);

        ASSERT_EQ(loaded.size(), expected.size());
        // Orientations 5 to 8 swap width and height, so 48 x 32 becomes 32 x 48.
        EXPECT_EQ(loaded.size(), orientation >= 5 ? QSize(32, 48) : QSize(48, 32));
        // Sample each quadrant's middle: both decoders must agree on where each colour went.
        for (const QPoint at : { QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3) }) {
            // Quarter fractions of the size land in each quadrant's middle, e.g. (12, 8), (36, 8),
            // (12, 24) and (36, 24) for 48 x 32.
            const QPoint pixel(at.x() * loaded.width() / 4, at.y() * loaded.height() / 4);
            const QRgb ours = loaded.pixel(pixel);
            const QRgb theirs = expected.pixel(pixel);
            // The summed channel difference may reach 12, to allow for the two JPEG decoders
            // rounding differently.
            EXPECT_LE(std::abs(qRed(ours) - qRed(theirs)) + std::abs(qGreen(ours) - qGreen(theirs))
                    + std::abs(qBlue(ours) - qBlue(theirs)),
                12);
        }
    }
}

TEST(LoadPicture, APictureOverTheBudgetIsRefusedFromItsHeader)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("big.png"), encoded(quadrants(200, 100), "png"));
    // 200 x 100 pixels at 4 bytes each is 80000 bytes. One byte less gives error 7, while the
    // exact amount loads.
    setPictureBudget(200 * 100 * 4 - 1);
    EXPECT_EQ(errorOf(path), 7);
    setPictureBudget(qint64(200) * 100 * 4);
    EXPECT_EQ(errorOf(path), 0);
    // After zero is set, the budget reads as more than 128 MiB, so later tests are not held to
    // these small figures.
    setPictureBudget(0);
    EXPECT_GT(pictureBudget(), qint64(128) << 20); // more than the reader's own default
}

TEST(LoadPicture, TheBudgetCountsThePicturesStillShown)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("big.png"), encoded(quadrants(200, 100), "png"));
    constexpr qint64 kPixelBytes = qint64(200) * 100 * 4;
    // The budget is 2 x 80000 - 1, so a picture held plus a new load together need 160000 bytes,
    // one byte too many.
    setPictureBudget(2 * kPixelBytes - 1);
    {
        const Picture shown = LoadPicture(path);
        const Picture copy = shown.atDesignScale();
        EXPECT_EQ(errorOf(path), 7) << "the picture shown and the new one together pass the budget";
    }
    EXPECT_EQ(errorOf(path), 0) << "the last copy gives its share of the budget back";
    setPictureBudget(2 * kPixelBytes);
    // With exactly 2 x 80000, one held picture plus a new load fits.
    const Picture shown = LoadPicture(path);
    EXPECT_EQ(errorOf(path), 0);
    setPictureBudget(0);
}

} // namespace
