// SPDX-License-Identifier: MIT
// A JPEG or PNG keeps only the top-left region of the upright picture that a
// screen can show, keeps its whole size, and is still checked whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "controls/image.h"
#include "controls/picturebox.h"
#include "errors/runtimeerror.h"
#include "filebytes.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "pictures/streamchecks.h"
#include "picturetestkit.h"
#include "temptree.h"

using namespace forms;
using fixtures::difference;
using fixtures::errorOf;

namespace {

/** Sets the region for one test and restores the screens' afterwards. */
struct RegionFixture : ::testing::Test {
    // Runs after every test, even one stopped by a failed ASSERT, so a region or budget set by one
    // test never carries into the next; the empty size and zero budget are the state every test
    // here starts from.
    void TearDown() override
    {
        setPictureRegion(QSize());
        setPictureBudget(0);
    }
};

/** A picture in which every place looks different: colour ramps across and down, and a dark grid. */
QImage detailed(int width, int height)
{
    // Format_RGB32 is opaque, so the comparisons with Qt's pixels never depend on alpha.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Grid lines fall on each multiple of 10, such as x = 0, 10, 20, so a region cut at 13
            // or 70 ends between lines.
            const bool grid = x % 10 == 0 || y % 10 == 0;
            // Red rises with x and green with y, so a shifted, mirrored or turned region gives
            // other colours: at width 203, x = 202 gives red 202 * 255 / 203 = 253.
            image.setPixel(x, y, grid ? qRgb(20, 20, 20) : qRgb(x * 255 / width, y * 255 / height, 128));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    // Quality 95 for every encoding; progressive only matters for JPEG.
    return fixtures::qtWritten(image, format, 95, progressive);
}

/** What Qt's own reader shows of the file: upright, in a pixmap as a control holds it. */
QImage qtsShown(const QString& path)
{
    QImageReader reader(path);
    // The content decides the format, not the extension, so a file named .jpg that holds something
    // else is read as it really is.
    reader.setDecideFormatFromContent(true);
    // Applies the file's orientation, giving the upright picture the loader is expected to keep.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // The round trip through QPixmap converts to the pixel format a control holds, so difference()
    // can demand exact equality; a null image stays null, meaning Qt refused the file.
    return image.isNull() ? image : QPixmap::fromImage(image).toImage();
}

/** The same cut to its top-left kept pixels. */
QImage qtsTopLeft(const QString& path, const QSize& kept)
{
    return qtsShown(path).copy(QRect(QPoint(0, 0), kept));
}

// Only the pixels held in the pixmap, which under a region is smaller than picture.size().
QImage keptPixels(const Picture& picture)
{
    return picture.pixmap().toImage();
}

// Covers all eight orientation values, with regions that cut the turned picture across, down or
// both.
TEST_F(RegionFixture, ATurnedJpegKeepsTheTopLeftOfItsUprightPicture)
{
    fixtures::TempTree tree;
    const QImage original = detailed(203, 121);
    // Regions narrower and wider than the turned picture; their edges fall inside blocks.
    for (const QSize region : { QSize(70, 37), QSize(150, 90), QSize(130, 300) }) {
        setPictureRegion(region);
        for (quint16 orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message()
                << "orientation " << orientation << ", region " << region.width() << "x" << region.height());
            const QString path = tree.file(QStringLiteral("o%1.jpg").arg(orientation),
                fixtures::orientedJpeg(encoded(original, "jpeg"), orientation));
            const Picture picture = LoadPicture(path);
            // Orientations 5 to 8 swap width and height, so orientation 6 gives 121x203.
            const QSize upright = orientation >= 5 ? QSize(121, 203) : QSize(203, 121);
            EXPECT_EQ(picture.size(), upright);
            // Worked example: region 150x90 with orientation 6 keeps 121x90; region 130x300 with
            // orientation 1 keeps 130x121.
            const QSize kept = upright.boundedTo(region);
            // ASSERT rather than EXPECT, so the pixel comparison never runs on images of different
            // sizes.
            ASSERT_EQ(keptPixels(picture).size(), kept);
            EXPECT_EQ(difference(keptPixels(picture), qtsTopLeft(path, kept)), 0);
        }
    }
}

TEST_F(RegionFixture, EveryKindOfPngKeepsQtsPixelsInItsRegion)
{
    QImage colours = detailed(64, 48);
    QImage translucent = colours.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            translucent.setPixelColor(x, y, QColor::fromRgb(x * 4, y * 5, 90, (x * 7 + y) % 256));
    }
    QImage indexed = colours.convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> table = indexed.colorTable();
    // Entry 0 is the darkest colour of the palette, which the grid lines use, so transparent
    // pixels fall inside the region.
    table[0] = qRgba(0, 0, 0, 0); // a transparent palette entry
    indexed.setColorTable(table);
    const struct {
        const char* name;
        QImage image;
    } rows[] = {
        { "RGB", colours },
        { "RGB with alpha", translucent },
        { "grey", colours.convertToFormat(QImage::Format_Grayscale8) },
        { "16-bit grey", colours.convertToFormat(QImage::Format_Grayscale16) },
        { "16-bit RGB", colours.convertToFormat(QImage::Format_RGBX64) },
        { "palette with a transparent entry", indexed },
        { "one bit", colours.convertToFormat(QImage::Format_Mono) },
    };
    fixtures::TempTree tree;
    setPictureRegion(QSize(30, 20));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path
            = tree.file(QString::fromLatin1(row.name) + QStringLiteral(".png"), encoded(row.image, "png"));
        const Picture picture = LoadPicture(path);
        // The size reported is the whole 64x48 although only 30x20 pixels are kept.
        EXPECT_EQ(picture.size(), QSize(64, 48));
        EXPECT_EQ(difference(keptPixels(picture), qtsTopLeft(path, QSize(30, 20))), 0);
    }
}

TEST_F(RegionFixture, APictureSmallerThanTheRegionIsKeptWhole)
{
    fixtures::TempTree tree;
    const QImage original = detailed(40, 20);
    // The region is far larger than the picture, so boundedTo keeps the whole 40x20.
    setPictureRegion(QSize(1280, 1024));
    for (const char* format : { "png", "jpeg" }) {
        SCOPED_TRACE(format);
        const QString path
            = tree.file(QStringLiteral("small.") + QString::fromLatin1(format), encoded(original, format));
        const Picture picture = LoadPicture(path);
        EXPECT_EQ(picture.size(), QSize(40, 20));
        EXPECT_EQ(keptPixels(picture).size(), QSize(40, 20));
        // Allows a difference of at most 2 here, while the PNG region tests above demand 0.
        EXPECT_LE(difference(keptPixels(picture), qtsTopLeft(path, QSize(40, 20))), 2);
    }
}

TEST_F(RegionFixture, DamageBelowTheRegionIsStillRefused)
{
    const QByteArray png = encoded(detailed(300, 200), "png");
    const QByteArray jpeg = encoded(detailed(300, 200), "jpeg");
    // FF DA is the JPEG start-of-scan marker; finding it past byte 400 makes the 400-byte cut
    // below fall in the headers.
    ASSERT_GT(jpeg.indexOf("\xff\xda"), 400); // the scan starts after the cut
    QByteArray badCrc = png;
    // The flipped byte no longer matches the chunk's CRC, although it lies in rows far below a
    // 16x8 region.
    badCrc[badCrc.size() - 20] = char(badCrc[badCrc.size() - 20] ^ 0x55); // inside the last data chunk
    const struct {
        const char* name;
        QByteArray content;
    } rows[] = {
        { "cut-in-last-rows.png", png.left(png.size() * 9 / 10) },
        { "without-end-chunk.png", png.left(png.size() - 12) },
        { "damaged-last-data.png", badCrc },
        { "cut-in-headers.jpg", jpeg.left(400) },
    };
    fixtures::TempTree tree;
    // The region needs only the first rows, yet each damaged file must still be refused, because
    // the whole stream is checked.
    setPictureRegion(QSize(16, 8));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.file(QString::fromLatin1(row.name), row.content);
        EXPECT_EQ(errorOf(path), InvalidPicture);
    }
}

TEST_F(RegionFixture, TheBudgetCountsWhatIsKeptAndAProgressiveJpegsWholeBuffer)
{
    fixtures::TempTree tree;
    const QImage original = detailed(400, 300);
    const QString png = tree.file(QStringLiteral("big.png"), encoded(original, "png"));
    const QString baseline = tree.file(QStringLiteral("baseline.jpg"), encoded(original, "jpeg"));
    const QString progressive = tree.file(QStringLiteral("progressive.jpg"), encoded(original, "jpeg", true));
    setPictureRegion(QSize(50, 40));
    // Far less than the whole picture, enough for the region: a picture over the old limit opens.
    setPictureBudget(qint64(100) * 1024);
    // A PNG is decoded row by row, so only the kept 50x40 counts against the budget.
    EXPECT_EQ(LoadPicture(png).size(), QSize(400, 300));
    EXPECT_EQ(LoadPicture(baseline).size(), QSize(400, 300));
    // A progressive file needs the coefficients of the whole picture before its first row.
    EXPECT_EQ(errorOf(progressive), OutOfMemory);
    // With 1 MiB the progressive file opens, and its region matches Qt within 2.
    setPictureBudget(qint64(1024) * 1024);
    const Picture opened = LoadPicture(progressive);
    EXPECT_LE(difference(keptPixels(opened), qtsTopLeft(progressive, QSize(50, 40))), 2);
    // The region itself over the budget.
    setPictureBudget(50 * 40 * 4 - 1);
    EXPECT_EQ(errorOf(png), OutOfMemory);
    EXPECT_EQ(errorOf(baseline), OutOfMemory);
}

TEST_F(RegionFixture, AnImageTakesTheWholeSizeAndShowsNothingBeyondTheRegion)
{
    fixtures::TempTree tree;
    setPictureRegion(QSize(30, 20));
    const Picture picture = LoadPicture(tree.file(QStringLiteral("a.png"), encoded(detailed(64, 48), "png")));
    PictureBox screen(nullptr);
    screen.resize(80, 60);
    screen.setBackColor(Qt::black);
    Image image(&screen);
    // The 10x10 given here is replaced: setPicture gives the control the picture's whole 64x48.
    image.Move(0, 0, 10, 10);
    image.setPicture(picture);
    EXPECT_EQ(image.size(), QSize(64, 48));
    const QImage shot = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the 30x20 region the screen shows exactly the original pixels.
    EXPECT_EQ(difference(shot.copy(0, 0, 30, 20), detailed(64, 48).copy(0, 0, 30, 20)), 0);
    // Just right of and just below the region, inside the control's 64x48, the black back colour
    // shows, since nothing beyond the region was kept.
    EXPECT_EQ(shot.pixel(30, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(0, 20), qRgb(0, 0, 0));
}

TEST_F(RegionFixture, AScreenLargerThanAtTheLoadShowsMoreOfTheUnchangedFileOnly)
{
    struct Row {
        const char* name;
        bool changeFile;
        QSize keptAfter;
    };
    const Row rows[] = {
        { "unchanged file: read again for the larger screen", false, QSize(50, 40) },
        { "changed file: the region kept so far stays", true, QSize(30, 20) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::TempTree tree;
        setPictureRegion(QSize(30, 20));
        const QString path = tree.file(QStringLiteral("a.png"), encoded(detailed(64, 48), "png"));
        const Picture picture = LoadPicture(path);
        PictureBox screen(nullptr);
        // The screen is 50x40, larger than the 30x20 region the picture was loaded with.
        screen.resize(50, 40);
        Image image(&screen);
        image.setPicture(picture);
        if (row.changeFile)
            tree.file(QStringLiteral("a.png"), encoded(detailed(64, 49), "png"));
        // Must follow setPicture, so the control holds a picture loaded with the smaller region
        // before the screen grows.
        setPictureRegion(QSize(50, 40)); // a larger screen came
        screen.show();
        // Unchanged file: read again, it fills 50x40; changed file: the 30x20 already kept stays.
        EXPECT_EQ(image.Picture().pixmap().size(), row.keptAfter);
        // The whole size stays 64x48 even after the file changed to 64x49, so the changed file is
        // not taken in.
        EXPECT_EQ(image.Picture().pixelSize(), QSize(64, 48));
        const QImage shot = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect shown(QPoint(0, 0), row.keptAfter);
        EXPECT_EQ(difference(shot.copy(shown), detailed(64, 48).copy(shown)), 0);
    }
}

/** An uncompressed 24-bit TGA of picture, stored top-down. */
QByteArray tgaOf(const QImage& picture)
{
    // TGA image type 2 with no colour map; the nine zeros are the colour-map fields and the x and
    // y origin.
    QByteArray tga = QByteArray::fromHex("000002") + QByteArray(9, '\0'); // true colour, no map, at (0, 0)
    fixtures::appendLe(tga, quint32(picture.width()), 2);
    fixtures::appendLe(tga, quint32(picture.height()), 2);
    // 24 bits a pixel; descriptor bit 0x20 puts row 0 at the top, matching the loop below.
    tga.append(char(24)).append(char(0x20));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // TGA stores each pixel as blue, green, red.
            tga.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    }
    return tga;
}

/** A run-length 24-bit PCX of picture (of an even width): each line's red, green and blue planes in runs of one. */
QByteArray pcxOf(const QImage& picture)
{
    QByteArray pcx;
    // PCX header: marker 0x0a, version 5, run-length encoding, 8 bits a plane.
    pcx.append(char(0x0a)).append(char(5)).append(char(1)).append(char(8));
    // xmin, ymin, xmax, ymax and both resolutions, each a 16-bit little-endian value; for 64x48,
    // xmax is 63 and ymax 47.
    for (const int v : { 0, 0, picture.width() - 1, picture.height() - 1, 72, 72 })
        fixtures::appendLe(pcx, quint32(v), 2);
    pcx.append(QByteArray(48 + 1, '\0')); // the 16-colour palette, reserved
    // Three planes, one each for red, green and blue.
    pcx.append(char(3));
    fixtures::appendLe(pcx, quint32(picture.width()), 2);
    fixtures::appendLe(pcx, 1, 2);
    // Pads the header to its 128 bytes, e.g. the remaining palette-info and filler fields.
    pcx.append(QByteArray(128 - pcx.size(), '\0'));
    for (int y = 0; y < picture.height(); ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                // 0xc1 marks a run of one, so even a value of 0xc0 or above is read as a colour
                // and not as a count.
                pcx.append(char(0xc1)).append(char(plane == 0 ? qRed(p) : plane == 1 ? qGreen(p) : qBlue(p)));
            }
        }
    }
    return pcx;
}

/** A MacPaint file of picture's dark pixels: a 512-byte header, then 720 rows of 576 pixels packed one by one. */
QByteArray macPaintOf(const QImage& picture)
{
    // The 512-byte header is left all zero.
    QByteArray paint(512, '\0');
    for (int y = 0; y < 720; ++y) {
        QByteArray row(72, '\0');
        for (int x = 0; x < 576; ++x) {
            // A pixel counts as dark when its grey is under 128; x = 9 sets mask 0x40 in byte 1,
            // the most significant bit coming first.
            if (qGray(picture.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        // Each 72-byte row is packed on its own.
        paint += fixtures::packBits(row);
    }
    return paint;
}

/** A Photo CD pac of picture's light, with its red and green as the two chromas. */
QByteArray photoCdOf(const QImage& picture, int orientation)
{
    return fixtures::photoCdOf(
        [&picture](int x, int y) {
            const QRgb p = picture.pixel(x, y);
            // Red 255 gives the first chroma 156 + 127 / 4 = 187; grey 200 gives light 150.
            return std::array<int, 3> { qGray(p) * 3 / 4, 156 + (qRed(p) - 128) / 4, 137 + (qGreen(p) - 128) / 4 };
        },
        orientation);
}

TEST_F(RegionFixture, EachReaderOfOurOwnKeepsTheRegionAndTellsTheWholeSize)
{
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        QSize whole;
    } rows[] = {
        { "TGA", "a.tga", tgaOf(detailed(64, 48)), QSize(64, 48) },
        { "PCX", "a.pcx", pcxOf(detailed(64, 48)), QSize(64, 48) },
        { "MacPaint", "a.mac", macPaintOf(detailed(576, 720)), QSize(576, 720) },
        { "Photo CD", "a.pcd", photoCdOf(detailed(768, 512), 0), QSize(768, 512) },
        { "Photo CD lying on its side", "b.pcd", photoCdOf(detailed(768, 512), 1), QSize(512, 768) },
    };
    fixtures::TempTree tree;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.file(QString::fromLatin1(row.file), row.bytes);
        // A region far larger than any picture here yields the whole picture as the reference.
        setPictureRegion(QSize(100000, 100000));
        const QImage whole = keptPixels(LoadPicture(path));
        // The Photo CD with orientation 1 must come back turned, as 512x768.
        ASSERT_EQ(whole.size(), row.whole);
        setPictureRegion(QSize(30, 20));
        const Picture picture = LoadPicture(path);
        // pixelSize tells the whole size while the pixmap holds only 30x20.
        EXPECT_EQ(picture.pixelSize(), row.whole);
        EXPECT_EQ(picture.pixmap().size(), QSize(30, 20));
        EXPECT_EQ(difference(keptPixels(picture), whole.copy(0, 0, 30, 20)), 0);
    }
}

/** The error number of a load, 0 with the kept pixels when it opens. */
std::pair<int, QImage> outcome(const QString& path)
{
    // Only RuntimeError is turned into a number; any other exception still fails the test.
    try {
        return { 0, keptPixels(LoadPicture(path)) };
    } catch (const RuntimeError& error) {
        return { error.number(), QImage() };
    }
}

/**
 * Loads path with small regions and with the whole picture: the same
 * verdict, and the same pixels in the region (an odd width cuts packed
 * pixels inside a byte).
 */
void expectSameWhateverTheRegion(const QString& path)
{
    setPictureRegion(QSize(100000, 100000));
    // Structured bindings hold the error and pixels of the load without a region.
    const auto [wholeError, whole] = outcome(path);
    // A header declaring more than the budget holds: there is no whole picture to compare with.
    if (wholeError == OutOfMemory)
        return;
    // 24 is a whole number of bytes for packed pixels; 13 is the odd width.
    for (const QSize& kept : { QSize(24, 10), QSize(13, 7) }) {
        setPictureRegion(kept);
        const auto [regionError, region] = outcome(path);
        EXPECT_EQ(regionError, wholeError) << kept.width();
        if (regionError == 0 && wholeError == 0) {
            // Compares against the whole picture's top-left of the region's size, since the region
            // may be smaller than asked.
            EXPECT_EQ(difference(region, whole.copy(QRect(QPoint(0, 0), region.size()))), 0) << kept.width();
        }
    }
}

TEST_F(RegionFixture, DamagedJpegsOpenOrAreRefusedAsWhenDecodedWhole)
{
    // A JPEG scan damaged or cut short decodes as far as it goes, with grey below; damage in the markers refuses it.
    const QByteArray jpeg = encoded(detailed(300, 200), "jpeg");
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    QByteArray flipped = jpeg;
    // Flips bit 4 of every 97th byte, from 600 bytes into the scan up to but not including the
    // final two bytes, the end marker.
    for (qsizetype at = scan + 600; at < jpeg.size() - 2; at += 97)
        flipped[at] = char(flipped[at] ^ 0x10);
    QByteArray badMarker = jpeg;
    // Puts a frame marker FF C0 whose length 0xFFFF runs past the end of the file just before the
    // end marker.
    badMarker.insert(jpeg.size() - 2, QByteArray::fromHex("ffc0ffff"));
    const struct {
        const char* name;
        QByteArray content;
    } rows[] = {
        { "cut-in-scan.jpg", jpeg.left(jpeg.size() * 3 / 4) },
        { "cut-before-end-marker.jpg", jpeg.left(jpeg.size() - 2) },
        { "bits-flipped-in-scan.jpg", flipped },
        { "bad-marker-after-scan.jpg", badMarker },
        { "progressive-cut-in-scans.jpg", encoded(detailed(300, 200), "jpeg", true).left(jpeg.size() / 2) },
    };
    fixtures::TempTree tree;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectSameWhateverTheRegion(tree.file(QString::fromLatin1(row.name), row.content));
    }
}

TEST_F(RegionFixture, EveryJpegAndPngOfTheSuitesOpensOrIsRefusedAsWhenDecodedWhole)
{
    // ORBALUX_CORPORA is a path fixed when the tests are built.
    const QDir corpora(QStringLiteral(ORBALUX_CORPORA));
    if (!corpora.exists())
        GTEST_SKIP() << "public test suites not present at " ORBALUX_CORPORA;
    int files = 0;
    QDirIterator it(corpora.path(), { QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        expectSameWhateverTheRegion(path);
        ++files;
    }
    // More than 100 files must have been checked, so a wrong or emptied corpus tree does not pass
    // with nothing tested.
    EXPECT_GT(files, 100);
}

// Both files are skipped in the comparison with Qt's reader below.
const QStringList kSixteenBitsWithTransparentColour
    = { QStringLiteral("tbbn2c16.png"), QStringLiteral("tbgn2c16.png") };

TEST_F(RegionFixture, A16BitPngWithATransparentColourIsTransparentTheSameWayEachTime)
{
    const QString path = QStringLiteral(ORBALUX_CORPORA "/pngsuite/tbbn2c16.png");
    if (!QFile::exists(path))
        GTEST_SKIP() << "public test suites not present at " ORBALUX_CORPORA;
    const QImage first = keptPixels(LoadPicture(path));
    int transparent = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const int alpha = qAlpha(first.pixel(x, y));
            // A transparent colour makes each pixel fully transparent or fully opaque, never
            // between.
            EXPECT_TRUE(alpha == 0 || alpha == 255);
            transparent += alpha == 0;
        }
    }
    EXPECT_GT(transparent, 0);
    // Three more loads must give pixels equal to the first, transparency included.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keptPixels(LoadPicture(path)), first);
}

TEST_F(RegionFixture, EveryPngOfTheSuitesDecodesAsQtsReaderDecodesIt)
{
    const fixtures::ProfileBlind blind; // Qt's reader leaves gAMA and iCCP to the painter
    const QDir corpora(QStringLiteral(ORBALUX_CORPORA));
    if (!corpora.exists())
        GTEST_SKIP() << "public test suites not present at " ORBALUX_CORPORA;
    // No region, so whole pictures are compared with Qt's.
    setPictureRegion(QSize(100000, 100000));
    QDirIterator it(corpora.path(), { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        if (kSixteenBitsWithTransparentColour.contains(QFileInfo(path).fileName()))
            continue; // Qt's reader makes different pixels transparent at each read
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Files with a chunk running past the end are left out, since they never reach a decoder.
        if (pngChunkRunsPastEnd(file))
            continue; // refused before any reader sees it
        const QImage qts = qtsShown(path);
        const auto [error, ours] = outcome(path);
        // Where Qt's reader gives nothing, the load must be refused as InvalidPicture; where it
        // gives a picture, the load must open.
        EXPECT_EQ(error, qts.isNull() ? InvalidPicture : 0);
        if (error == 0 && !qts.isNull()) {
            EXPECT_EQ(difference(ours, qts), 0);
        }
    }
}

} // namespace
