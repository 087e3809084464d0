// SPDX-License-Identifier: MIT
// Feeds any bytes to the plain-text decoder and the row index: the text must
// be well-formed and every row must lie within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "text/textdecoding.h"
#include "text/textrows.h"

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
    const forms::TextRows rows(text);
    qsizetype end = 0;
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        const QStringView shown = rows.row(row);
        if (rows.rowStart(row) < end || shown.size() > forms::TextRows::maxRowLength
            || rows.rowStart(row) + shown.size() > text.size())
            std::abort();
        end = rows.rowStart(row) + shown.size();
    }
    return 0;
}
