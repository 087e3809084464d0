// SPDX-License-Identifier: MIT
// Small files that declare huge pictures (testsupport/picturebombs), one for
// each reader and container: each is refused, or shown as the region a screen can show,
// without the memory its declared size would take. And grey TIFF samples
// that the RGBA conversion leaves out, against the rows they must give.
#include <gtest/gtest.h>

#include <cstring>

#include "errornumber.h"
#include "filebytes.h"
#include "picturebombs.h"
#include "pictures/loadpicture.h"
#include "pictures/region.h"
#include "picturetestkit.h"
#include "temptree.h"
#include <QGuiApplication>
#include <QPixmap>

using namespace forms;
using bombs::jpegOf;
using bombs::tiffOf;
using fixtures::errorOf;

namespace {

class PictureBombs : public testing::Test {
protected:
    void SetUp() override { setPictureRegion(QSize(640, 480)); }
    void TearDown() override
    {
        setPictureRegion(QSize());
        setPictureBudget(0);
    }
};

TEST_F(PictureBombs, EachDoorRefusesOrShowsTheRegionInLittleMemory)
{
    // PNGs of 12000 squared: 576 MB once decoded, quick to inflate and check.
    const QList<bombs::Bomb> bombs = bombs::pictureBombs(12000);
    fixtures::TempTree tree;
    for (const bombs::Bomb& bomb : bombs) {
        const QString path = tree.file(QString::fromLatin1(bomb.file), bomb.bytes);
        int error = -1;
        const qint64 growth = fixtures::peakMemoryGrowth([&] { error = errorOf(path); });
        EXPECT_EQ(error, bomb.error) << bomb.name;
        EXPECT_LT(growth, qint64(64) << 20) << bomb.name;
        EXPECT_LT(bomb.bytes.size(), 1 << 20) << bomb.name;
        if (bomb.error == 0) {
            const Picture picture = LoadPicture(path);
            EXPECT_LE(picture.pixmap().width(), 640) << bomb.name;
            EXPECT_LE(picture.pixmap().height(), 480) << bomb.name;
        }
    }
}

TEST_F(PictureBombs, ACmykJpegKeepsTheRegionOnly)
{
    fixtures::TempTree tree;
    const QString path = tree.file(QStringLiteral("cmyk.jpg"), jpegOf(3000, 2000, 4, false, false));
    const Picture picture = LoadPicture(path);
    EXPECT_EQ(picture.pixmap().size(), QSize(640, 480));
    // Inverted CMYK of 200 in every ink: 200 * 200 / 255 of each colour.
    const QRgb pixel = picture.pixmap().toImage().pixel(10, 10);
    for (const int channel : { qRed(pixel), qGreen(pixel), qBlue(pixel) })
        EXPECT_NEAR(channel, 157, 2);
}

TEST_F(PictureBombs, TheBudgetCountsAShownPixmapAtItsRealDepth)
{
    // A 1-bit picture takes 32 bits a pixel once shown: two of them pass a budget made for one.
    fixtures::TempTree tree;
    QImage mono(256, 256, QImage::Format_Mono);
    mono.fill(1);
    const QString path = tree.file(QStringLiteral("mono.bmp"), QByteArray());
    ASSERT_TRUE(mono.save(path, "BMP"));
    setPictureBudget(256 * 256 * 4 + 256 * 256 * 2);
    const Picture shown = LoadPicture(path);
    EXPECT_EQ(errorOf(path), OutOfMemory);
}

TEST(GreyTiffs, OddDepthsSignedAndFloatingSamplesShowAsTheirValues)
{
    struct Row {
        const char* name;
        quint16 bits;
        quint16 format; // 1 unsigned, 2 signed, 3 floating point
        QByteArray data;
        QList<int> grey;
    };
    QByteArray twelve = QByteArray::fromHex("000fff8003e8"); // 0, 4095, 2048, 1000
    QByteArray signedSamples;
    for (const qint16 v : { qint16(-32768), qint16(-1), qint16(0), qint16(32767) })
        fixtures::appendLe(signedSamples, quint16(v), 2);
    QByteArray halves;
    for (const quint16 v : { 0x0000, 0x3c00, 0x3800, 0x4000 }) // 0, 1, 0.5, 2
        fixtures::appendLe(halves, v, 2);
    const Row rows[] = {
        { "12 bits", 12, 1, twelve, { 0, 255, 128, 62 } },
        { "signed 16 bits, offset", 16, 2, signedSamples, { 0, 127, 128, 255 } },
        { "16-bit floats, 0 to 1", 16, 3, halves, { 0, 255, 128, 255 } },
    };
    fixtures::TempTree tree;
    for (const Row& row : rows) {
        const QString path = tree.file(QStringLiteral("grey.tif"), tiffOf(4, 1, row.bits, 1, row.format, row.data));
        const QImage image = LoadPicture(path).pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(4, 1)) << row.name;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, 0), qRgb(row.grey[x], row.grey[x], row.grey[x])) << row.name << " " << x;
    }
}

} // namespace
