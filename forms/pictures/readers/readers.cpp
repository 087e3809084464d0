// SPDX-License-Identifier: MIT
#include "pictures/readers/readers.h"

namespace forms::readers {

// The formats with a signature of their own come first; TGA, which has
// none, last, so that its header checks never take another format's file.
bool claimedByContent(QByteArrayView head, qint64 fileSize)
{
    return isPsd(head) || isAni(head) || isIcl(head) || isPcx(head) || isTga(head, fileSize);
}

Result readByContent(QByteArrayView data, qint64 budget)
{
    for (auto* reader : { readPsd, readAni, readIcl, readPcx, readTga }) {
        Result result = reader(data, budget);
        if (result.outcome != Outcome::NotThisFormat)
            return result;
    }
    return {};
}

} // namespace forms::readers
