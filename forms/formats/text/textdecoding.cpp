// SPDX-License-Identifier: MIT
#include "text/textdecoding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

#include <QStringDecoder>

#include "text/codepage.h"

namespace forms {

namespace {

// Works out how a plain-text file's bytes are encoded and turns them into a QString. Detection
// tries three tests in turn: a byte order mark, then a UTF-16 NUL pattern in the first 64 KiB,
// then a count of well-formed against broken UTF-8 sequences, with Windows-1250 as the fallback.
// The sampled overload reads the mark and the wide pattern from the first sample only, and adds up
// the UTF-8 count over every sample after trimming the characters cut at its edges. UTF-8 goes to
// QStringDecoder and Windows-1250 to one shared CodePage, while UTF-16 and UTF-32 are unpacked by
// hand, with U+FFFD for anything that cannot be decoded.
constexpr char16_t kReplacement = 0xFFFD;
// Enough of the start of a file to see the pattern of a wide encoding.
constexpr qsizetype kWideSample = qsizetype { 64 } * 1024;

unsigned char byteAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < static_cast<qsizetype>(prefix.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix) {
        if (byteAt(bytes, i++) != b)
            return false;
    }
    return true;
}

std::optional<DetectedEncoding> byteOrderMark(QByteArrayView bytes)
{
    // UTF-32 LE first: its mark begins with the UTF-16 LE one.
    if (startsWith(bytes, { 0xFF, 0xFE, 0x00, 0x00 }))
        return DetectedEncoding { TextEncoding::Utf32LE, 4 };
    if (startsWith(bytes, { 0x00, 0x00, 0xFE, 0xFF }))
        return DetectedEncoding { TextEncoding::Utf32BE, 4 };
    if (startsWith(bytes, { 0xEF, 0xBB, 0xBF }))
        return DetectedEncoding { TextEncoding::Utf8, 3 };
    if (startsWith(bytes, { 0xFF, 0xFE }))
        return DetectedEncoding { TextEncoding::Utf16LE, 2 };
    if (startsWith(bytes, { 0xFE, 0xFF }))
        return DetectedEncoding { TextEncoding::Utf16BE, 2 };
    return std::nullopt;
}

/**
 * UTF-16 without a mark: in mostly-ASCII UTF-16 every other byte is NUL,
 * while the bytes between are rarely NUL.
 */
std::optional<TextEncoding> wideWithoutMark(QByteArrayView bytes)
{
    // Units are byte pairs, so an odd last byte is left out. Under four bytes there are fewer than
    // two units and no verdict.
    const qsizetype units = std::min(bytes.size(), kWideSample) / 2;
    if (units < 2)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < units; ++i) {
        evenZeros += byteAt(bytes, 2 * i) == 0;
        oddZeros += byteAt(bytes, 2 * i + 1) == 0;
    }
    // At least a quarter of the units must have NUL in the expected byte, and the other byte may
    // be NUL at most once per eight of those. Example: with 100 units, 90 odd-position NULs and 5
    // even ones, 360 >= 100 and 40 <= 90, so the bytes count as little-endian.
    const auto plain = [units](qsizetype zeros, qsizetype others) { return zeros * 4 >= units && others * 8 <= zeros; };
    // Little-endian puts the high byte second, so ASCII text in it has its NULs at odd offsets.
    if (plain(oddZeros, evenZeros))
        return TextEncoding::Utf16LE;
    if (plain(evenZeros, oddZeros))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

bool isContinuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return b >= low && b <= high;
}

/** The length of the well-formed UTF-8 sequence of two or more bytes at i, 0 when there is none. */
qsizetype multiByteSequence(QByteArrayView bytes, qsizetype i)
{
    const unsigned char lead = byteAt(bytes, i);
    const qsizetype left = bytes.size() - i;
    const auto next = [&](qsizetype k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && isContinuation(byteAt(bytes, i + k), low, high);
    };
    // C0 and C1 are left out because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return next(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte must be A0..BF, which rules out overlong forms. After ED it
        // must be at most 9F, which keeps out the surrogates U+D800..U+DFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return next(1, low, high) && next(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 the second byte must be at least 90, which rules out overlong forms. After F4
        // it must be at most 8F, which keeps the value at or below U+10FFFF. Leads F5 and above
        // give 0.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return next(1, low, high) && next(2) && next(3) ? 4 : 0;
    }
    return 0;
}

// Callers make sure eight bytes remain. memcpy reads them without any alignment requirement, and
// the mask tests the high bit of each byte.
bool isAsciiBlock(const char* p)
{
    quint64 block = 0;
    std::memcpy(&block, p, sizeof block);
    return (block & 0x8080808080808080ULL) == 0;
}

/** Well-formed multi-byte UTF-8 sequences and broken bytes counted in some text. */
struct Utf8Tally {
    qsizetype wellFormed = 0;
    qsizetype malformed = 0;
};

void tallyUtf8(QByteArrayView bytes, Utf8Tally& tally)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Whole runs of eight ASCII bytes are skipped at once. The byte-by-byte path handles the
        // tail and anything non-ASCII.
        if (size - i >= 8 && isAsciiBlock(bytes.data() + i)) {
            i += 8;
            continue;
        }
        if (byteAt(bytes, i) < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = multiByteSequence(bytes, i);
        if (length > 0) {
            ++tally.wellFormed;
            i += length;
        } else {
            // A broken byte moves on by one byte only, so each stray continuation byte after it is
            // counted as broken too.
            ++tally.malformed;
            ++i;
        }
    }
}

/**
 * True when the bytes are UTF-8, or damaged UTF-8: text in a single-byte
 * code page almost never forms a well-formed multi-byte sequence, and bytes
 * at random form about one for every fifteen broken ones, while damaged
 * UTF-8 keeps at least one for every eight.
 */
bool isMostlyUtf8(const Utf8Tally& tally)
{
    // With no broken bytes at all, even pure ASCII counts as UTF-8. Example: 2 well-formed
    // sequences with 16 broken bytes pass (16 >= 16), but with 17 broken bytes they fail.
    return tally.malformed == 0 || (tally.wellFormed > 0 && tally.wellFormed * 8 >= tally.malformed);
}

/** A sample cut out of the middle of a file, without the parts of characters cut at either end. */
QByteArrayView wholeSequences(QByteArrayView sample)
{
    qsizetype from = 0;
    // At most three leading continuation bytes are dropped, the tail of a character cut off at the
    // sample's start.
    while (from < 3 && from < sample.size() && isContinuation(byteAt(sample, from)))
        ++from;
    qsizetype to = sample.size();
    // A lead byte in the last three whose sequence runs past the end is left out, with what follows it.
    for (qsizetype back = 1; back <= 3 && to - back >= from; ++back) {
        const unsigned char b = byteAt(sample, to - back);
        if (b < 0x80)
            break;
        if (b >= 0xC0) {
            const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (needed > back)
                to -= back;
            break;
        }
    }
    return sample.sliced(from, to - from);
}

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    const bool oddByte = bytes.size() % 2 != 0;
    // One extra QChar is allotted for an odd trailing byte. Every unit writes exactly one QChar,
    // so the uninitialized buffer ends up fully written.
    QString text(units + (oddByte ? 1 : 0), Qt::Uninitialized);
    QChar* out = text.data();
    const auto unitAt = [&](qsizetype i) {
        const unsigned char first = byteAt(bytes, 2 * i);
        const unsigned char second = byteAt(bytes, 2 * i + 1);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        // A high surrogate followed by a low one is copied as a pair. A surrogate without its
        // partner becomes U+FFFD.
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            *out++ = QChar(unit);
            *out++ = QChar(unitAt(++i));
        } else {
            *out++ = QChar(isHighSurrogate(unit) || isLowSurrogate(unit) ? kReplacement : unit);
        }
    }
    if (oddByte)
        *out = QChar(kReplacement);
    return text;
}

QString decodeUtf32(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    // The extra one leaves room for the U+FFFD of a trailing partial unit. A value above U+FFFF
    // still takes two units and may grow the string.
    text.reserve(bytes.size() / 4 + 1);
    const qsizetype units = bytes.size() / 4;
    for (qsizetype i = 0; i < units; ++i) {
        char32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const int shift = bigEndian ? 8 * (3 - k) : 8 * k;
            value |= static_cast<char32_t>(byteAt(bytes, 4 * i + k)) << shift;
        }
        // Values above U+10FFFF and values in the surrogate range become U+FFFD.
        const bool valid = value <= 0x10FFFF && !isHighSurrogate(value) && !isLowSurrogate(value);
        text.append(QChar::fromUcs4(valid ? value : kReplacement));
    }
    if (bytes.size() % 4 != 0)
        text.append(QChar(kReplacement));
    return text;
}

const CodePage& windows1250()
{
    // The function-local static is built once, on first use, and C++ makes that initialization
    // thread-safe.
    static const CodePage codePage(1250);
    return codePage;
}

} // namespace

DetectedEncoding detectTextEncoding(QByteArrayView bytes)
{
    // A mark decides on its own, before any pattern or count is looked at.
    if (const std::optional<DetectedEncoding> marked = byteOrderMark(bytes))
        return *marked;
    if (const std::optional<TextEncoding> wide = wideWithoutMark(bytes))
        return DetectedEncoding { *wide, 0 };
    Utf8Tally tally;
    tallyUtf8(bytes, tally);
    return DetectedEncoding { isMostlyUtf8(tally) ? TextEncoding::Utf8 : TextEncoding::Windows1250, 0 };
}

DetectedEncoding detectTextEncoding(const std::vector<QByteArrayView>& samples)
{
    // With no samples the result is the default: UTF-8 with no mark.
    if (samples.empty())
        return DetectedEncoding {};
    if (const std::optional<DetectedEncoding> marked = byteOrderMark(samples.front()))
        return *marked;
    if (const std::optional<TextEncoding> wide = wideWithoutMark(samples.front()))
        return DetectedEncoding { *wide, 0 };
    Utf8Tally tally;
    // Each sample is trimmed before counting, so characters split at sample boundaries are not
    // counted as broken.
    tallyUtf8(wholeSequences(samples.front()), tally);
    for (size_t i = 1; i < samples.size(); ++i)
        tallyUtf8(wholeSequences(samples[i]), tally);
    return DetectedEncoding { isMostlyUtf8(tally) ? TextEncoding::Utf8 : TextEncoding::Windows1250, 0 };
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        // Stateless decoding carries nothing over between calls.
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless).decode(bytes);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes, encoding == TextEncoding::Utf16BE);
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return decodeUtf32(bytes, encoding == TextEncoding::Utf32BE);
    case TextEncoding::Windows1250:
        return windows1250().decode(bytes);
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString decodeText(QByteArrayView bytes)
{
    const DetectedEncoding detected = detectTextEncoding(bytes);
    // The mark's bytes are cut off before decoding, so the text starts after them.
    return decodeText(bytes.sliced(detected.bomLength), detected.encoding);
}

} // namespace forms
