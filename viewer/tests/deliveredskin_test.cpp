// SPDX-License-Identifier: MIT
// The skin "Main" as the build delivers it beside the program.
#include <gtest/gtest.h>

#include <cmath>

#include <QCoreApplication>
#include <QImage>

#include "programfolder.h"
#include "recorders.h"
#include "viewer.h"

using namespace viewer;

namespace {

// The build defines this as the folder holding the delivered program and its skin, so these tests
// read the real bitmaps instead of the fixture's copies.
const QString kProgram = QStringLiteral(ORBALUX_PROGRAM_DIR);

// Relative luminance of an sRGB colour: each channel is linearised and then weighted. White gives
// 1 and black gives 0.
double luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Contrast ratio from 1 to 21. For white against black it is (1+0.05)/(0+0.05) = 21. The tests
// below take above 1.3 as visibly different and at least 4.5 as readable text.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(DeliveredSkin, EveryFileExistsWithItsDesignSize)
{
    // Each entry pairs a skin file with its design size. A file that is missing or cannot be read
    // gives a null image and stops that entry at the assert.
    for (const auto& [file, size] : fixtures::ProgramFolder::kSkinFiles) {
        SCOPED_TRACE(file);
        const QImage bitmap(kProgram + QStringLiteral("/Main/") + QString::fromLatin1(file));
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(bitmap.size(), size);
        // The skin bitmaps are expected to be opaque.
        EXPECT_FALSE(bitmap.hasAlphaChannel());
    }
}

TEST(DeliveredSkin, PressedButtonsLookDifferentFromReleasedOnes)
{
    // Each of the eight window images must have a pressed picture (…Down.bmp) whose pixels differ
    // from its released picture (…Up.bmp).
    for (const char* name : { "B1", "B2", "B3", "B4", "B5", "B6", "Min", "Cls" }) {
        SCOPED_TRACE(name);
        const QString base = kProgram + QStringLiteral("/Main/") + QString::fromLatin1(name);
        EXPECT_NE(QImage(base + QStringLiteral("Up.bmp")), QImage(base + QStringLiteral("Down.bmp")));
    }
}

TEST(DeliveredSkin, TheBrowsePanelHasATabUnderEachHotSpot)
{
    const QImage bok(kProgram + QStringLiteral("/Main/Bok.bmp"));
    // These rectangles match the places of Label2 to Label5 on the Adresare panel. The fourth is
    // 25 wide instead of 17.
    const QRect spots[] = { { 8, 8, 17, 25 }, { 32, 8, 17, 25 }, { 56, 8, 17, 25 }, { 80, 8, 25, 25 } };
    for (const QRect& spot : spots) {
        SCOPED_TRACE(spot.x());
        // The background beside the row of tabs, at the same height.
        const QColor background = bok.pixelColor(114, spot.center().y());
        // Counts pixels of the spot that clearly differ from the background. For a 17×25 spot the
        // count must exceed 425/5 = 85. For the 25×25 spot it must exceed 125.
        int differing = 0;
        for (int y = spot.top(); y <= spot.bottom(); ++y) {
            for (int x = spot.left(); x <= spot.right(); ++x)
                differing += contrast(bok.pixelColor(x, y), background) > 1.3 ? 1 : 0;
        }
        EXPECT_GT(differing, spot.width() * spot.height() / 5);
        // Its frame: the tab's edges differ from the background too.
        EXPECT_GT(contrast(bok.pixelColor(spot.left(), spot.center().y()), background), 1.3);
    }
}

// Points the program folder at the delivered build and XDG_CONFIG_HOME at a fresh temporary tree,
// so settings read through that folder start empty and the defaults apply, including the skin
// "Main". TearDown puts both back.
class DeliveredWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::App::setPath(kProgram);
        m_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_tree.path().toUtf8());
    }
    void TearDown() override
    {
        forms::App::setPath(QString());
        qputenv("XDG_CONFIG_HOME", m_config);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;

private:
    forms::fixtures::TempTree m_tree;
    QByteArray m_config;
};

/** The worst contrast between a label's text colour and the skin pixels under it. */
double worstContrastUnder(const forms::Label& label)
{
    // Only a picture box or the form itself carries a skin picture here. A label on any other
    // container leaves picture null, the expectation fails, and 0 is returned.
    const QWidget* container = label.parentWidget();
    const forms::Picture* picture = nullptr;
    if (auto* box = dynamic_cast<const forms::PictureBox*>(container))
        picture = &box->Picture();
    else if (auto* form = dynamic_cast<const forms::Form*>(container))
        picture = &form->Picture();
    EXPECT_TRUE(picture && !picture->isNull()) << label.Caption().toStdString();
    if (!picture || picture->isNull())
        return 0;
    const QImage skin = picture->pixmap().toImage();
    double worst = 1e9;
    // The label's geometry is in its container's coordinates, which are also the picture's pixels.
    // Intersecting it with the image keeps the scan inside the bitmap.
    const QRect under = label.geometry().intersected(skin.rect());
    for (int y = under.top(); y <= under.bottom(); ++y) {
        for (int x = under.left(); x <= under.right(); ++x)
            worst = std::min(worst, contrast(label.ForeColor(), skin.pixelColor(x, y)));
    }
    return worst;
}

// Building the Viewer with only the delivered skin must show no box at all. Each label drawn on
// the skin must reach a contrast of at least 4.5 against every skin pixel under it.
TEST_F(DeliveredWindow, StartsWithoutAMessageAndEveryCaptionIsReadableOnTheSkin)
{
    Viewer app;
    frmHlavne& w = app.hlavne.get();
    EXPECT_TRUE(boxes.calls.empty());
    const forms::Label* onSkin[]
        = { &w.Label1, &w.InfoPruh, &w.Rezim, &w.Subor, &w.Adresar, &w.m1, &w.m2, &w.m3, &w.m4, &w.m5, &w.Label19 };
    for (const forms::Label* label : onSkin) {
        SCOPED_TRACE(label->Caption().toStdString());
        EXPECT_GE(worstContrastUnder(*label), 4.5);
    }
    // Label18 paints its own background, so it is measured against its back colour, not against
    // the skin.
    EXPECT_GE(contrast(w.Label18.ForeColor(), w.Label18.BackColor()), 4.5); // opaque: its own background
}

} // namespace
