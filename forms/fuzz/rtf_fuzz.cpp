// SPDX-License-Identifier: MIT
// Feeds any bytes to the RTF reader: it must finish, within bounds, with
// well-formed text whose runs all have a format and whose paragraph
// formats start at paragraphs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "text/rtfreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const forms::RtfDocument document = forms::readRtf(bytes);
    qsizetype previous = -1;
    for (const forms::RtfRun& run : document.runs) {
        if (run.format < 0 || static_cast<size_t>(run.format) >= document.formats.size() || run.start <= previous
            || run.start > document.text.size())
            std::abort();
        previous = run.start;
    }
    // Paragraph formats start at paragraphs that hold text, in order, each differing from the one before.
    // Each format is kept once.
    previous = -1;
    forms::RtfParagraphFormat before;
    for (const forms::RtfParagraphRun& run : document.paragraphs) {
        if (run.format < 0 || static_cast<size_t>(run.format) >= document.paragraphFormats.size())
            std::abort();
        const forms::RtfParagraphFormat& format = document.paragraphFormats[static_cast<size_t>(run.format)];
        if (run.start <= previous || run.start >= document.text.size() || format == before
            || (run.start > 0 && document.text.at(run.start - 1) != u'\n'))
            std::abort();
        previous = run.start;
        before = format;
    }
    for (size_t i = 0; i < document.paragraphFormats.size(); ++i) {
        for (size_t j = i + 1; j < document.paragraphFormats.size(); ++j) {
            if (document.paragraphFormats[i] == document.paragraphFormats[j])
                std::abort();
        }
    }
    for (qsizetype i = 0; i < document.text.size(); ++i) {
        const QChar c = document.text.at(i);
        if (c.isHighSurrogate() && i + 1 < document.text.size() && document.text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            std::abort();
    }
    static_cast<void>(document.plainText());
    return 0;
}
