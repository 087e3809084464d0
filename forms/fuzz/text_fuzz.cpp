// SPDX-License-Identifier: MIT
// Feeds any bytes to the plain-text decoder and the row scanner: the text
// must be well-formed, the rows must follow each other through all the
// bytes, none longer than a row may be, and scanning in pieces must find the
// same rows as scanning the bytes at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArrayView>

#include "text/rowscanner.h"
#include "text/textdecoding.h"

namespace {

std::vector<forms::RowEnd> rowsInPieces(QByteArrayView bytes, const forms::DetectedEncoding& detected, qsizetype piece)
{
    forms::RowScanner scanner(detected.encoding, detected.bomLength);
    std::vector<forms::RowEnd> rows;
    while (scanner.position() < bytes.size()) {
        const qint64 at = scanner.position();
        const qsizetype length = std::min<qsizetype>(piece, bytes.size() - at);
        scanner.feed(bytes.sliced(at, length), rows, SIZE_MAX, at + length >= bytes.size());
        if (scanner.position() == at)
            std::abort();
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const QString text = forms::decodeText(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            std::abort();
    }
    const forms::DetectedEncoding detected = forms::detectTextEncoding(bytes);
    const forms::RowScanner limits(detected.encoding, 0);
    const std::vector<forms::RowEnd> whole = rowsInPieces(bytes, detected, bytes.size());
    qint64 start = detected.bomLength;
    for (const forms::RowEnd& row : whole) {
        if (row.contentEnd < start || row.next < row.contentEnd || row.next > bytes.size() || row.next == start
            || row.contentEnd - start > limits.maxRowBytes())
            std::abort();
        start = row.next;
    }
    if (start != std::max<qint64>(bytes.size(), detected.bomLength))
        std::abort();
    const qsizetype piece = 2 * limits.maxRowBytes() + (size > 0 ? data[0] : 0);
    const std::vector<forms::RowEnd> pieces = rowsInPieces(bytes, detected, piece);
    if (pieces.size() != whole.size())
        std::abort();
    for (size_t i = 0; i < whole.size(); ++i) {
        if (pieces[i].contentEnd != whole[i].contentEnd || pieces[i].next != whole[i].next)
            std::abort();
    }
    return 0;
}
