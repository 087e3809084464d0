// SPDX-License-Identifier: MIT
#include "pictures/region.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

namespace forms {

namespace {

QSize& regionOverride()
{
    // A function-local static holds the test override; it starts as an invalid size, so the
    // screens decide until a test sets one.
    static QSize region;
    return region;
}

} // namespace

QSize pictureRegion()
{
    if (regionOverride().isValid())
        return regionOverride();
    // Without a GUI application there are no screens to ask, and the invalid size keeps whole
    // pictures.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Geometry is in device-independent pixels: 1440×900 at a ratio of 2 gives 2880×1800.
        const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        // Widest and tallest may come from different screens: 1920×1080 beside 1080×1920 gives
        // 1920×1920.
        largest = largest.isValid() ? largest.expandedTo(pixels) : pixels;
    }
    return largest;
}

void setPictureRegion(const QSize& region)
{
    regionOverride() = region;
}

QSize uprightSize(const QSize& stored, QImageIOHandler::Transformations turn)
{
    return turn.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QSize keptSize(const QSize& whole, const QSize& region)
{
    return region.isValid() ? whole.boundedTo(region) : whole;
}

QRect storedRegion(const QSize& stored, QImageIOHandler::Transformations turn, const QSize& kept)
{
    // Undo the turn step by step, last step first: the quarter turn, then the flips.
    QRect rect(QPoint(0, 0), kept);
    // A quarter turn brings the stored bottom-left to the upright top-left: stored 100×50 with
    // kept 30×20 gives x 0, y 20, 20 wide and 30 tall.
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        rect = QRect(rect.y(), stored.height() - rect.x() - rect.width(), rect.height(), rect.width());
    if (turn.testFlag(QImageIOHandler::TransformationMirror))
        rect.moveLeft(stored.width() - rect.x() - rect.width());
    if (turn.testFlag(QImageIOHandler::TransformationFlip))
        rect.moveTop(stored.height() - rect.y() - rect.height());
    return rect;
}

} // namespace forms
