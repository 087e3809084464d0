// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

#include "controls/colors.h"
#include "controls/commandbutton.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/picturebox.h"
#include "runtime/fonts.h"

using namespace forms;

namespace {

// Makes a Picture of one flat colour, so a pixel read from a grab shows which picture or
// background was painted.
Picture solid(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return Picture(pixmap);
}

TEST(ImageControl, TakesThePicturesNaturalSizeKeepingItsTopLeftCorner)
{
    PictureBox panel(nullptr);
    panel.resize(489, 369);
    Image image(&panel);
    // Each picture overrides the size given to Move. The first is wider than the panel (600 > 489)
    // and is still taken whole. The second shrinks the image to 40x40. Both keep the corner at (8,
    // 8).
    image.Move(8, 8, 177, 113);
    image.setPicture(solid(600, 20, Qt::green));
    EXPECT_EQ(image.geometry(), QRect(8, 8, 600, 20));
    image.setPicture(solid(40, 40, Qt::green));
    EXPECT_EQ(image.geometry(), QRect(8, 8, 40, 40));
}

TEST(ImageControl, AnEmptyImageStillTakesClicks)
{
    PictureBox window(nullptr);
    window.resize(100, 100);
    Image image(&window);
    image.Move(8, 32, 40, 40);
    window.show();
    int clicks = 0;
    image.onClick = [&] { ++clicks; };
    // The click lands inside a 40x40 image that has no picture. childAt takes panel coordinates,
    // so (28, 52) is the point (20, 20) inside the image placed at (8, 32).
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.childAt(28, 52), &image);
}

struct MouseRow {
    const char* name;
    Qt::MouseButton button;
    QPoint releaseAt;
    const char* expected;
};

// Each row presses at (5, 5) and releases at releaseAt. The point (60, 5) lies outside the 40x40
// image, so for the left button only the release position decides whether a click follows.
const MouseRow kMouseRows[] = {
    { "left press and release inside clicks after the release", Qt::LeftButton, QPoint(5, 5), "down,up,click" },
    { "right button presses and releases but never clicks", Qt::RightButton, QPoint(5, 5), "down,up" },
    { "middle button likewise", Qt::MiddleButton, QPoint(5, 5), "down,up" },
    { "left released outside the control does not click", Qt::LeftButton, QPoint(60, 5), "down,up" },
};

TEST(MouseEvents, ClickIsTheLeftButtonAndDownUpComeForAnyButton)
{
    for (const MouseRow& row : kMouseRows) {
        SCOPED_TRACE(row.name);
        Image image(nullptr);
        image.resize(40, 40);
        image.show();
        QStringList events;
        image.onMouseDown = [&] { events << QStringLiteral("down"); };
        image.onMouseUp = [&] { events << QStringLiteral("up"); };
        image.onClick = [&] { events << QStringLiteral("click"); };
        QTest::mousePress(&image, row.button, {}, QPoint(5, 5));
        QTest::mouseRelease(&image, row.button, {}, row.releaseAt);
        // Joining the events with commas checks their order as well, so click must come after up.
        EXPECT_EQ(events.join(QLatin1Char(',')), QString::fromLatin1(row.expected));
    }
}

TEST(MouseEvents, MouseMoveIsReportedWithoutAButtonHeld)
{
    Label label(nullptr, QStringLiteral("item"));
    label.resize(81, 17);
    label.show();
    int moves = 0;
    label.onMouseMove = [&] { ++moves; };
    // The moves are sent with no button pressed. At least one must reach onMouseMove, which relies
    // on the mouse tracking checked after them.
    QTest::mouseMove(&label, QPoint(3, 3));
    QTest::mouseMove(&label, QPoint(10, 5));
    EXPECT_GE(moves, 1);
    EXPECT_TRUE(label.hasMouseTracking());
}

TEST(LabelControl, ATransparentLabelShowsItsContainersPictureAroundTheText)
{
    PictureBox panel(nullptr);
    panel.resize(100, 30);
    panel.setPicture(solid(100, 30, Qt::red));
    Label label(&panel, QStringLiteral("x"));
    label.Move(0, 0, 100, 30);
    label.setBackColor(Qt::blue);
    label.setBackStyle(vbTransparent);
    // Pixel (90, 25) is far from the one-letter caption. While transparent, it shows the panel's
    // red picture. While opaque, it shows the label's blue back colour.
    EXPECT_EQ(panel.grab().toImage().pixelColor(90, 25), QColor(Qt::red));
    label.setBackStyle(vbOpaque);
    EXPECT_EQ(panel.grab().toImage().pixelColor(90, 25), QColor(Qt::blue));
}

TEST(LabelControl, RightAlignedCaptionEndsAtTheRightEdge)
{
    PictureBox panel(nullptr);
    panel.resize(200, 17);
    panel.setPicture(solid(200, 17, Qt::white));
    Label label(&panel, QStringLiteral("Homepage"));
    label.Move(0, 0, 200, 17);
    label.setBackStyle(vbTransparent);
    label.setAlignment(vbRightJustify);
    const QImage shot = panel.grab().toImage();
    // A column has ink when any of its pixels differs from the white background picture.
    auto columnHasInk = [&](int x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) != QColor(Qt::white))
                return true;
        }
        return false;
    };
    // Column 5 is near the left edge, where a right-justified caption leaves no ink. Some column
    // from 185 to 199 must have ink, so the text ends within 15 pixels of the right edge.
    EXPECT_FALSE(columnHasInk(5));
    bool inkNearRight = false;
    for (int x = 185; x < 200; ++x)
        inkNearRight = inkNearRight || columnHasInk(x);
    EXPECT_TRUE(inkNearRight);
}

TEST(CommandButtonControl, GraphicalStyleShowsTheDisabledPictureWhileDisabled)
{
    CommandButton button(nullptr);
    button.resize(49, 33);
    // (24, 16) is the centre of the 49x33 button, which lies inside both 42x30 pictures. Its
    // colour therefore tells which picture style 1 painted.
    button.setStyle(1);
    button.setPicture(solid(42, 30, Qt::green));
    button.setDisabledPicture(solid(42, 30, Qt::darkRed));
    auto centre = [&] { return button.grab().toImage().pixelColor(24, 16); };
    EXPECT_EQ(centre(), QColor(Qt::green));
    button.setEnabled(false);
    EXPECT_EQ(centre(), QColor(Qt::darkRed));
}

TEST(CommandButtonControl, ClickComesFromTheButtonAndNotTwice)
{
    CommandButton button(nullptr, QStringLiteral("Go"));
    button.resize(89, 25);
    button.show();
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // An enabled button counts one click once. Once disabled, the same click must not call
    // onClick.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

struct FontRow {
    const char* design;
    double points;
    const char* installed;
    int pointSize;
};

const FontRow kFontRows[] = {
    { "MS Sans Serif", 8.25, "Liberation Sans", 8 },
    { "Fixedsys", 9, "DejaVu Sans Mono", 9 },
};

TEST(Fonts, DesignFontsMapToTheInstalledOnes)
{
    for (const FontRow& row : kFontRows) {
        SCOPED_TRACE(row.design);
        const QFont font = mapFont(QString::fromLatin1(row.design), row.points);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(row.installed));
        EXPECT_EQ(font.pointSize(), row.pointSize);
    }
    // The family that Fixedsys maps to must also be reported as fixed pitch by QFontInfo.
    EXPECT_TRUE(QFontInfo(mapFont(QStringLiteral("Fixedsys"), 9)).fixedPitch());
}

TEST(SystemColors, TitleBarTextIsWhiteAndHighlightFollowsThePalette)
{
    EXPECT_EQ(systemColor(vbTitleBarText), QColor(Qt::white));
    // Highlight is read from the application palette at test time, so the check follows whatever
    // palette is in use rather than a fixed colour.
    EXPECT_EQ(systemColor(vbHighlight), QApplication::palette().color(QPalette::Highlight));
}

} // namespace

namespace {

TEST(MouseEvents, AControlsEventsAreNotItsContainersToo)
{
    PictureBox panel(nullptr);
    panel.resize(100, 100);
    Label item(&panel, QStringLiteral("item"));
    item.Move(8, 8, 81, 17);
    panel.show();
    QStringList events;
    panel.onMouseMove = [&] { events << QStringLiteral("panel move"); };
    panel.onMouseDown = [&] { events << QStringLiteral("panel down"); };
    panel.onClick = [&] { events << QStringLiteral("panel click"); };
    item.onMouseMove = [&] { events << QStringLiteral("item move"); };
    item.onClick = [&] { events << QStringLiteral("item click"); };
    // The item sits inside the panel at (8, 8). A move and a click at (10, 5) within the item must
    // reach only its handlers, even though the panel has handlers of its own.
    QTest::mouseMove(&item, QPoint(10, 5));
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(10, 5));
    // On failure, the message lists every event that was recorded.
    EXPECT_FALSE(events.filter(QStringLiteral("panel")).size()) << events.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("item move")));
    EXPECT_TRUE(events.contains(QStringLiteral("item click")));
}

} // namespace
