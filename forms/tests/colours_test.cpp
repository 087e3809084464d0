// SPDX-License-Identifier: MIT
// Pictures in their true colours: pictures tagged with profiles made by
// Little CMS, in every container that carries one, shown as Little CMS
// itself converts their decoded pixels to the screen's profile; untagged
// ones unchanged on an sRGB screen; damaged profiles shown as untagged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QImageReader>
#include <QtEndian>

#include "pictures/colourconversion.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "picturetestkit.h"
#include "taggedpictures.h"
#include "temptree.h"

using namespace forms;
using fixtures::difference;
namespace tagged = forms::fixtures::tagged;

namespace {

/** Puts the screen's profile back to sRGB and the kept region back to the whole picture after each test. */
struct ColourFixture : ::testing::Test {
    void TearDown() override
    {
        colour::setScreenProfile({});
        setPictureRegion(QSize());
    }
};

/** The largest difference of one channel; 256 when a picture is missing or the sizes differ. */
int levelsApart(const QImage& a, const QImage& b)
{
    const int levels = a.isNull() || b.isNull() ? -1 : fixtures::difference(a, b);
    return levels < 0 ? 256 : levels;
}

QImage shown(const QString& path)
{
    return LoadPicture(path).pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

using Container = std::function<QByteArray(const QImage&, const QByteArray&, bool)>;

struct Tagged {
    const char* name;
    Container container;
    QByteArray (*profile)();
    bool grey;
};

const Container kJpeg = [](const QImage& p, const QByteArray& icc, bool grey) { return tagged::jpegOf(p, icc, grey); };
/** The profile in markers of 700 bytes, written last first. */
const Container kJpegInMarkers
    = [](const QImage& p, const QByteArray& icc, bool grey) { return tagged::jpegOf(p, icc, grey, 700); };
const Container kPng = tagged::pngOf;
const Container kTiff = tagged::tiffOf;
const Container kPsd = tagged::psdOf;
const Container kBmp = [](const QImage& p, const QByteArray& icc, bool) { return tagged::bmpOf(p, icc); };

const Tagged kTagged[] = {
    { "P3 JPEG", kJpeg, tagged::displayP3, false },
    { "Adobe RGB JPEG", kJpeg, tagged::adobeRgb, false },
    { "ProPhoto JPEG in markers", kJpegInMarkers, tagged::proPhotoLike, false },
    { "linear grey JPEG", kJpeg, tagged::linearGrey, true },
    { "P3 PNG", kPng, tagged::displayP3, false },
    { "linear RGB PNG", kPng, tagged::linearRgb, false },
    { "linear grey PNG", kPng, tagged::linearGrey, true },
    { "Adobe RGB TIFF", kTiff, tagged::adobeRgb, false },
    { "linear grey TIFF", kTiff, tagged::linearGrey, true },
    { "ProPhoto PSD", kPsd, tagged::proPhotoLike, false },
    { "linear grey PSD", kPsd, tagged::linearGrey, true },
    { "P3 BMP", kBmp, tagged::displayP3, false },
    { "linear RGB BMP", kBmp, tagged::linearRgb, false },
};

TEST_F(ColourFixture, TaggedPicturesShowAsLittleCmsConvertsThemForEachScreen)
{
    fixtures::TempTree tree;
    const QByteArray p3Screen = tagged::displayP3();
    for (const Tagged& row : kTagged) {
        SCOPED_TRACE(row.name);
        const QImage picture = tagged::sample(61, 47, row.grey);
        const QByteArray profile = row.profile();
        const QString taggedPath = tree.file(QStringLiteral("tagged"), row.container(picture, profile, row.grey));
        const QString blindPath = tree.file(QStringLiteral("blind"), row.container(picture, {}, row.grey));
        colour::setScreenProfile({});
        const QImage numbers = shown(blindPath); // untagged on an sRGB screen: the decoded numbers as they are
        ASSERT_FALSE(numbers.isNull());
        for (const QByteArray& screen : { QByteArray(), p3Screen }) {
            SCOPED_TRACE(screen.isEmpty() ? "sRGB screen" : "P3 screen");
            colour::setScreenProfile(screen);
            const QImage converted = shown(taggedPath);
            const QImage expected = tagged::lcmsConverted(numbers, profile, screen, row.grey);
            ASSERT_FALSE(expected.isNull());
            EXPECT_LE(levelsApart(converted, expected), 1);
            if (screen.isEmpty()) {
                EXPECT_GT(tagged::meanDifference(converted, numbers), 2.0); // the profile-blind numbers are off
            }
            // An untagged picture is sRGB: on the P3 screen it is converted too.
            EXPECT_LE(levelsApart(shown(blindPath), tagged::lcmsConverted(numbers, {}, screen, false)), 1);
        }
    }
}

/**
 * Every red and green level with a blue every 7th, in a picture large
 * enough to be converted in bands; alpha runs through its levels too.
 */
QImage everyColour()
{
    QImage picture(256 * 37, 256, QImage::Format_ARGB32);
    for (int g = 0; g < 256; ++g) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(g));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgba(x % 256, g, std::min(255, x / 256 * 7), (x + g) % 256);
    }
    return picture;
}

TEST_F(ColourFixture, EveryColourConvertsAsLittleCmsConvertsIt)
{
    const QImage numbers = everyColour();
    const std::pair<const char*, QByteArray (*)()> profiles[] = { { "P3", tagged::displayP3 },
        { "Adobe RGB", tagged::adobeRgb }, { "ProPhoto", tagged::proPhotoLike }, { "linear RGB", tagged::linearRgb } };
    for (const auto& [name, profile] : profiles) {
        for (const QByteArray& screen : { QByteArray(), tagged::displayP3(), tagged::proPhotoLike() }) {
            SCOPED_TRACE(std::string(name) + (screen.isEmpty() ? " on sRGB" : " on another screen"));
            colour::setScreenProfile(screen);
            QImage converted = numbers;
            ASSERT_TRUE(colour::toScreenColours(converted, profile()));
            const QImage expected = tagged::lcmsConverted(numbers, profile(), screen, false);
            EXPECT_LE(levelsApart(converted.convertToFormat(QImage::Format_RGB32), expected), 1);
            EXPECT_LT(tagged::meanDifference(converted.convertToFormat(QImage::Format_RGB32), expected), 0.001);
            EXPECT_EQ(converted.convertToFormat(QImage::Format_Alpha8), numbers.convertToFormat(QImage::Format_Alpha8));
        }
    }
}

/** A picture of colour, grey and alpha ramps whose row count is prime: it splits unevenly into bands. */
QImage unevenRows(bool grey)
{
    QImage picture(1201, 1031, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int level = (x * 7 + y * 3) % 256;
            row[x] = grey ? qRgba(level, level, level, (x + y) % 256) : qRgba(x % 256, y % 256, level, (x + y) % 256);
        }
    }
    return picture;
}

TEST_F(ColourFixture, ConvertingInBandsGivesEveryRowAsOneThreadDoes)
{
    const struct {
        const char* name;
        QByteArray profile;
        bool grey;
        QImage::Format format;
    } rows[] = {
        { "P3, by tables", tagged::displayP3(), false, QImage::Format_ARGB32 },
        { "P3 premultiplied, by the engine", tagged::displayP3(), false, QImage::Format_ARGB32_Premultiplied },
        { "linear grey, by its levels", tagged::linearGrey(), true, QImage::Format_ARGB32 },
        { "Adobe RGB, opaque", tagged::adobeRgb(), false, QImage::Format_RGB32 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage numbers = unevenRows(row.grey).convertToFormat(row.format);
        QImage bands = numbers;
        QImage oneThread = numbers;
        ASSERT_TRUE(colour::toScreenColours(bands, row.profile, colour::Pixels::Rgb, colour::Cores::All));
        ASSERT_TRUE(colour::toScreenColours(oneThread, row.profile, colour::Pixels::Rgb, colour::Cores::One));
        EXPECT_GT(tagged::meanDifference(
                      oneThread.convertToFormat(QImage::Format_RGB32), numbers.convertToFormat(QImage::Format_RGB32)),
            1.0);
        EXPECT_EQ(bands, oneThread);
    }
    // CMYK goes through the engine's own transform, shared by the bands.
    QImage inks = unevenRows(false).convertToFormat(QImage::Format_RGB32);
    QImage bands = inks;
    ASSERT_TRUE(colour::toScreenColours(bands, tagged::cmykProfile(), colour::Pixels::InvertedCmyk));
    ASSERT_TRUE(colour::toScreenColours(inks, tagged::cmykProfile(), colour::Pixels::InvertedCmyk, colour::Cores::One));
    EXPECT_EQ(bands, inks);
}

/** A JPEG with a frame header where only the end marker may be: the decode fails after the last row. */
QByteArray badMarkerAtTheEnd(QByteArray jpeg)
{
    jpeg.insert(jpeg.size() - 2, QByteArray::fromHex("ffc0ffff"));
    return jpeg;
}

TEST_F(ColourFixture, AJpegsKeptRowsConvertWhileTheRowsBelowAreDecoded)
{
    // The kept region is the top of a taller picture, so the rows below are still being decoded meanwhile.
    fixtures::TempTree tree;
    const QImage picture = tagged::sample(96, 160, false);
    const QByteArray p3 = tagged::displayP3();
    const QString taggedPath = tree.file(QStringLiteral("tagged.jpg"), kJpeg(picture, p3, false));
    const QString blindPath = tree.file(QStringLiteral("blind.jpg"), kJpeg(picture, {}, false));
    QImage inks(64, 160, QImage::Format_RGB32);
    for (int y = 0; y < inks.height(); ++y) {
        for (int x = 0; x < inks.width(); ++x)
            inks.setPixel(x, y, qRgba(x * 4, y, 255 - x * 4, y < 16 ? 0 : y));
    }
    const QByteArray cmyk = tagged::cmykJpegOf(inks, tagged::cmykProfile());
    const QString cmykPath = tree.file(QStringLiteral("cmyk.jpg"), cmyk);
    const QSize region(48, 40);
    setPictureRegion(region);
    const QImage numbers = shown(blindPath);
    ASSERT_EQ(numbers.size(), region);
    for (const QByteArray& screen : { QByteArray(), p3 }) {
        SCOPED_TRACE(screen.isEmpty() ? "sRGB screen" : "P3 screen");
        colour::setScreenProfile(screen);
        EXPECT_LE(levelsApart(shown(taggedPath), tagged::lcmsConverted(numbers, p3, screen, false)), 1);
        EXPECT_LE(levelsApart(shown(blindPath), tagged::lcmsConverted(numbers, {}, screen, false)), 1);
        const QImage stored = tagged::decodedCmyk(cmyk).copy(QRect(QPoint(0, 0), region));
        EXPECT_LE(
            levelsApart(shown(cmykPath), tagged::lcmsConverted(stored, tagged::cmykProfile(), screen, false, true)), 1);
    }
    // Damage after the last row: the picture opens or is refused just as when it is decoded whole.
    const QString damaged = tree.file(QStringLiteral("damaged.jpg"), badMarkerAtTheEnd(kJpeg(picture, p3, false)));
    const int regionError = fixtures::errorOf(damaged);
    setPictureRegion(QSize(100000, 100000));
    EXPECT_EQ(regionError, fixtures::errorOf(damaged));
}

TEST_F(ColourFixture, UntaggedAndSrgbTaggedPicturesKeepTheirNumbersOnAnSrgbScreen)
{
    fixtures::TempTree tree;
    const QImage picture = tagged::sample(40, 30, false);
    const QByteArray srgb = tagged::srgbProfile();
    for (const auto& [name, container] :
        { std::pair { "JPEG", kJpeg }, { "PNG", kPng }, { "TIFF", kTiff }, { "PSD", kPsd }, { "BMP", kBmp } }) {
        SCOPED_TRACE(name);
        const QString blind = tree.file(QStringLiteral("blind"), container(picture, {}, false));
        const QString srgbTagged = tree.file(QStringLiteral("srgb"), container(picture, srgb, false));
        const QImage numbers = shown(blind);
        EXPECT_EQ(levelsApart(shown(srgbTagged), numbers), 0);
        // The decoded numbers themselves, as Qt's reader of the format gives them.
        QImageReader qts(blind);
        qts.setDecideFormatFromContent(true);
        const QImage reference = qts.read();
        if (!reference.isNull()) {
            EXPECT_EQ(levelsApart(numbers, reference.convertToFormat(QImage::Format_RGB32)), 0);
        }
    }
    // A PNG whose gamma chunk says 1/2.2 is taken as sRGB, as writers mean it; a linear one is converted.
    const QImage numbers = shown(tree.file(QStringLiteral("plain.png"), tagged::pngOf(picture, {}, false)));
    EXPECT_EQ(
        levelsApart(shown(tree.file(QStringLiteral("g22.png"), tagged::pngWithGamma(picture, 1 / 2.2))), numbers), 0);
    EXPECT_LE(levelsApart(shown(tree.file(QStringLiteral("g10.png"), tagged::pngWithGamma(picture, 1.0))),
                  tagged::lcmsConverted(numbers, tagged::linearRgb(), {}, false)),
        1);
}

TEST_F(ColourFixture, CalibratedBmpHeadersDescribeTheirSpace)
{
    fixtures::TempTree tree;
    const QImage picture = tagged::sample(40, 30, false);
    const QImage numbers = shown(tree.file(QStringLiteral("plain.bmp"), tagged::bmpOf(picture, {})));
    // sRGB's end points with a linear gamma: the linear sRGB space (its white the primaries' sum).
    const QImage linear = shown(tree.file(QStringLiteral("linear.bmp"), tagged::calibratedBmpOf(picture, 1.0)));
    EXPECT_LE(levelsApart(linear, tagged::lcmsConverted(numbers, tagged::linearRgb(), {}, false)), 2);
    EXPECT_GT(tagged::meanDifference(linear, numbers), 2.0);
}

/** A CMYK JPEG's inverted inks taken away from white, as it shows without a profile. */
QImage plainInks(const QByteArray& jpeg)
{
    QImage plain = tagged::decodedCmyk(jpeg);
    for (int y = 0; y < plain.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(plain.scanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            const auto* s = reinterpret_cast<const uchar*>(row + x);
            row[x] = qRgb(s[3] * s[0] / 255, s[3] * s[1] / 255, s[3] * s[2] / 255);
        }
    }
    return plain;
}

TEST_F(ColourFixture, CmykJpegsConvertThroughTheirProfile)
{
    fixtures::TempTree tree;
    QImage inks(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < inks.height(); ++y) {
        for (int x = 0; x < inks.width(); ++x) {
            uchar* ink = inks.scanLine(y) + qsizetype(x) * 4;
            ink[0] = uchar(x * 5);
            ink[1] = uchar(y * 7);
            ink[2] = uchar(255 - x * 5);
            ink[3] = uchar(y < 8 ? 0 : y * 3);
        }
    }
    const QByteArray profile = tagged::cmykProfile();
    ASSERT_FALSE(profile.isEmpty());
    const QByteArray withProfile = tagged::cmykJpegOf(inks, profile);
    const QByteArray withoutProfile = tagged::cmykJpegOf(inks, {});
    const QImage stored = tagged::decodedCmyk(withProfile);
    for (const QByteArray& screen : { QByteArray(), tagged::displayP3() }) {
        colour::setScreenProfile(screen);
        const QImage converted = shown(tree.file(QStringLiteral("cmyk.jpg"), withProfile));
        const QImage expected = tagged::lcmsConverted(stored, profile, screen, false, true);
        ASSERT_FALSE(expected.isNull());
        EXPECT_LE(levelsApart(converted, expected), 1);
        EXPECT_GT(tagged::meanDifference(converted, plainInks(withoutProfile)), 2.0);
    }
    // Without a profile: the inverted inks taken away from white, as before.
    colour::setScreenProfile({});
    EXPECT_EQ(levelsApart(shown(tree.file(QStringLiteral("plain.jpg"), withoutProfile)), plainInks(withoutProfile)), 0);
}

// --- damaged profiles ---

void setBigEndian32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

/** The CMYK profile with its lookup table's grid declared 200 points a side: 1.6 billion entries. */
QByteArray absurdGrid()
{
    QByteArray icc = tagged::cmykProfile();
    const auto be32 = [&icc](qsizetype at) { return qFromBigEndian<quint32>(icc.constData() + at); };
    for (quint32 i = 0, tags = be32(128); i < tags; ++i) {
        const qsizetype entry = 132 + qsizetype(i) * 12;
        if (icc.mid(entry, 4) != "A2B0")
            continue;
        const qsizetype at = be32(entry + 4);
        if (icc.mid(at, 4) == "mft2") {
            icc[at + 10] = char(200); // one grid size for every input
        } else if (icc.mid(at, 4) == "mAB ") {
            const qsizetype grid = at + be32(at + 24);
            for (int d = 0; d < 4 && grid + d < icc.size(); ++d)
                icc[grid + d] = char(200);
        }
    }
    return icc;
}

TEST_F(ColourFixture, APictureWithAnUnusableProfileShowsUntagged)
{
    fixtures::TempTree tree;
    const QByteArray p3 = tagged::displayP3();
    QByteArray gigabytes = p3.left(p3.size() * 3 / 4);
    setBigEndian32(gigabytes, 0, 0x40000000);
    QByteArray tagsPastEnd = p3;
    for (quint32 i = 0, tags = qFromBigEndian<quint32>(p3.constData() + 128); i < tags; ++i)
        setBigEndian32(tagsPastEnd, 132 + i * 12 + 4, quint32(p3.size()) + 4096 * i); // each tag's offset
    QByteArray tooManyTags = p3;
    setBigEndian32(tooManyTags, 128, 0x10000000);
    const std::pair<const char*, QByteArray> broken[] = {
        { "cut in the header", p3.left(100) },
        { "cut in the tags", p3.left(p3.size() / 2) },
        { "cut, declaring a gigabyte", gigabytes },
        { "tag past the end", tagsPastEnd },
        { "too many tags", tooManyTags },
        { "grey for colour pixels", tagged::linearGrey() },
        { "CMYK for RGB pixels", tagged::cmykProfile() },
        { "not a profile", QByteArray(400, 'x') },
    };
    const QImage picture = tagged::sample(40, 30, false);
    const QImage numbers = shown(tree.file(QStringLiteral("blind.jpg"), kJpeg(picture, {}, false)));
    for (const auto& [name, icc] : broken) {
        SCOPED_TRACE(name);
        for (const auto& [container, bytes] :
            { std::pair { "jpg", kJpeg(picture, icc, false) }, { "tif", kTiff(picture, icc, false) } }) {
            const QString path = tree.file(QStringLiteral("broken.") + QLatin1String(container), bytes);
            const QImage untagged = shown(tree.file(QStringLiteral("blind.") + QLatin1String(container),
                QByteArray(container) == "jpg" ? kJpeg(picture, {}, false) : kTiff(picture, {}, false)));
            EXPECT_EQ(fixtures::errorOf(path), 0);
            EXPECT_EQ(levelsApart(shown(path), untagged), 0) << container;
        }
    }
    // A CMYK JPEG whose profile's table cannot be: its inks as without a profile.
    QImage inks(16, 16, QImage::Format_RGB32);
    inks.fill(0x20406080);
    ASSERT_NE(absurdGrid(), tagged::cmykProfile());
    EXPECT_EQ(levelsApart(shown(tree.file(QStringLiteral("grid.jpg"), tagged::cmykJpegOf(inks, absurdGrid()))),
                  shown(tree.file(QStringLiteral("plain.jpg"), tagged::cmykJpegOf(inks, {})))),
        0);
}

} // namespace
