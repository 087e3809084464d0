// SPDX-License-Identifier: MIT
#include "pictures/readers/readers.h"

namespace forms::readers {

// The formats with a signature of their own come first (TIFF before Qt's
// reader, which would keep the whole picture; icons only when they carry a
// PNG, which Qt's icon reader would decode whole); TGA and MacPaint,
// which have none, last, so that their header checks never take another
// format's file (a PICT's 512-byte header is all zeros, as MacPaint's starts).
bool claimedByContent(QByteArrayView head, qint64 fileSize)
{
    return isPsd(head) || isAni(head) || isIcl(head) || isPcd(head) || isQtif(head) || isPict(head) || isTiff(head)
        || isIcon(head) || isPcx(head) || hasOddBitFields(head) || isTga(head, fileSize) || isMacPaint(head, fileSize);
}

Result readByContent(QByteArrayView data, const Limits& limits)
{
    for (auto* reader : { readPsd, readAni, readIcl, readPcd, readQtif, readPict, readTiff, readIconWithPng, readPcx,
             readOddBitFieldBmp, readTga, readMacPaint }) {
        Result result = reader(data, limits);
        if (result.outcome != Outcome::NotThisFormat)
            return result;
    }
    return {};
}

Result readRefusedByQt(QByteArrayView data, const Limits& limits)
{
    for (auto* reader : { readBmp, readIcon, readTiff }) {
        Result result = reader(data, limits);
        if (result.outcome != Outcome::NotThisFormat)
            return result;
    }
    return {};
}

} // namespace forms::readers
