// SPDX-License-Identifier: MIT
// Runs with QT_SCALE_FACTOR=2: a picture shows one picture pixel per device pixel.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>

#include "controls/image.h"
#include "controls/picturebox.h"
#include "pictures/loadpicture.h"
#include "temptree.h"

using namespace forms;

namespace {

TEST(HighDpi, ALoadedPictureCoversExactlyItsPixelsInDevicePixels)
{
    // Every device coordinate checked below is twice the logical one, so the test means nothing at
    // any other ratio and stops here instead.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    // A 2×2 checker of black and white, so each device pixel it covers can be told apart from its
    // neighbours and from the red panel.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, 0xff000000);
    checker.setPixel(1, 0, 0xffffffff);
    checker.setPixel(0, 1, 0xffffffff);
    checker.setPixel(1, 1, 0xff000000);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    checker.save(&buffer, "PNG");
    fixtures::TempTree tree;
    const Picture picture = LoadPicture(tree.file(QStringLiteral("checker.png"), png));

    PictureBox panel(nullptr);
    panel.resize(20, 20);
    panel.setBackColor(Qt::red);
    Image image(&panel);
    // The 177×113 size asked for here does not last: the size checked after setPicture shows the
    // Image takes the picture's own size.
    image.Move(8, 8, 177, 113);
    image.setPicture(picture);
    // Two picture pixels at a ratio of 2 take one logical pixel: 2 / 2 = 1. A picture stretched by
    // the ratio would be 2×2 logical pixels instead.
    EXPECT_EQ(image.size(), QSize(1, 1)); // in logical pixels

    const QImage shot = panel.grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 2.0);
    // Logical (8, 8) is device (16, 16): the checker lies there pixel for pixel.
    EXPECT_EQ(shot.pixel(16, 16), 0xff000000);
    EXPECT_EQ(shot.pixel(17, 16), 0xffffffff);
    EXPECT_EQ(shot.pixel(16, 17), 0xffffffff);
    EXPECT_EQ(shot.pixel(17, 17), 0xff000000);
    // Device column 18 lies just past the picture's columns 16 and 17, so the red back colour must
    // show there; a picture scaled up by the ratio would cover device pixels 16 to 19.
    EXPECT_EQ(QColor(shot.pixel(18, 16)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(16, 18)), QColor(Qt::red));
}

} // namespace
