// SPDX-License-Identifier: MIT
#include "imageformats.h"

#include <QImageReader>
#include <QStringList>

#include "errors/runtimeerror.h"

namespace run {

// Checks the image reader's supported format names against seven required ones. It throws
// CannotCreateComponent listing every missing format, separated by commas. For example, missing
// gif and tga gives "no reader for gif, tga".
void requireImageFormats()
{
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    QStringList missing;
    for (const char* format : { "bmp", "jpeg", "gif", "png", "tiff", "ico", "tga" }) {
        if (!supported.contains(format))
            missing << QString::fromLatin1(format);
    }
    if (!missing.isEmpty()) {
        throw forms::RuntimeError(forms::CannotCreateComponent,
            QStringLiteral("image-format plugins: no reader for %1").arg(missing.join(QStringLiteral(", "))));
    }
}

} // namespace run
