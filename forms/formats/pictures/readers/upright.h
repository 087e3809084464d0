// SPDX-License-Identifier: MIT
// Turning a picture upright as the camera's orientation tag says.
#pragma once

#include <QImage>
#include <QImageIOHandler>

namespace forms::readers {

/** The transformation that an EXIF orientation (1 to 8) asks for; none for any other value. */
QImageIOHandler::Transformations exifTransformation(int orientation);

/** The picture transformed as a reader reports it, in the order Qt's own readers apply it. */
QImage upright(QImage image, QImageIOHandler::Transformations transformation);

} // namespace forms::readers
