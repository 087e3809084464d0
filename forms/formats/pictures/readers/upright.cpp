// SPDX-License-Identifier: MIT
#include "pictures/readers/upright.h"

#include <QTransform>

namespace forms::readers {

// Orientation 1, zero, negative values and anything above 8 all fall to the default and leave the
// picture as stored.
QImageIOHandler::Transformations exifTransformation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImage upright(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    // Rotate270 carries the mirror, flip and quarter-turn flags together; mirroring both ways and
    // then turning a quarter is a half turn plus a quarter, so one 270° rotation gives the same
    // picture.
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    // Flips come before the quarter turn: for orientations 5 and 7 turning first would give each
    // the other's result.
    image = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
        transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace forms::readers
