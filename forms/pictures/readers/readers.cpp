// SPDX-License-Identifier: MIT
#include "pictures/readers/readers.h"

namespace forms::readers {

// The formats with a signature of their own come first; TGA and MacPaint,
// which have none, last, so that their header checks never take another
// format's file (a PICT's 512-byte header is all zeros, as MacPaint's starts).
bool claimedByContent(QByteArrayView head, qint64 fileSize)
{
    return isPsd(head) || isAni(head) || isIcl(head) || isPcd(head) || isQtif(head) || isPict(head) || isPcx(head)
        || hasOddBitFields(head) || isTga(head, fileSize) || isMacPaint(head, fileSize);
}

Result readByContent(QByteArrayView data, qint64 budget)
{
    for (auto* reader : { readPsd, readAni, readIcl, readPcd, readQtif, readPict, readPcx, readOddBitFieldBmp, readTga,
             readMacPaint }) {
        Result result = reader(data, budget);
        if (result.outcome != Outcome::NotThisFormat)
            return result;
    }
    return {};
}

Result readRefusedByQt(QByteArrayView data, qint64 budget)
{
    for (auto* reader : { readBmp, readIcon, readTiff }) {
        Result result = reader(data, budget);
        if (result.outcome != Outcome::NotThisFormat)
            return result;
    }
    return {};
}

} // namespace forms::readers
