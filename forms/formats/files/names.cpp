// SPDX-License-Identifier: MIT
#include "files/names.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <QStringDecoder>

namespace forms {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

/** The bytes a lead byte may start: how many follow it and the range of the first of them. */
struct LeadRule {
    int continuations = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

// The narrowed ranges after E0, ED, F0 and F4 are what rule out overlong forms,
// encoded surrogates and code points past U+10FFFF.
LeadRule leadRule(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 1, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 2, 0xA0, 0xBF };
    if (lead == 0xED)
        return { 2, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 3, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 3, 0x80, 0x8F };
    return {};
}

std::uint8_t byteAt(const QByteArray& bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes.at(index));
}

/** The length of the valid UTF-8 sequence starting at index, or 0 when there is none. */
int validSequenceLength(const QByteArray& bytes, qsizetype index)
{
    const LeadRule rule = leadRule(byteAt(bytes, index));
    if (rule.continuations == 0 || index + rule.continuations >= bytes.size())
        return 0;
    const std::uint8_t second = byteAt(bytes, index + 1);
    if (second < rule.low || second > rule.high)
        return 0;
    for (int offset = 2; offset <= rule.continuations; ++offset) {
        const std::uint8_t next = byteAt(bytes, index + offset);
        if (next < 0x80 || next > 0xBF)
            return 0;
    }
    return rule.continuations + 1;
}

char32_t decodeSequence(const QByteArray& bytes, qsizetype index, int length)
{
    static constexpr std::array<std::uint8_t, 5> kLeadMask = { 0, 0, 0x1F, 0x0F, 0x07 };
    char32_t codePoint = byteAt(bytes, index) & kLeadMask.at(static_cast<size_t>(length));
    for (int offset = 1; offset < length; ++offset)
        codePoint = (codePoint << 6) | (byteAt(bytes, index + offset) & 0x3Fu);
    return codePoint;
}

// Written out by hand: the UTF-32 converters drop a leading U+FEFF, which a name must keep.
void appendUtf16(QString& out, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        out += QChar(QChar::highSurrogate(codePoint));
        out += QChar(QChar::lowSurrogate(codePoint));
    } else {
        out += QChar(static_cast<char16_t>(codePoint));
    }
}

void appendUtf8(QByteArray& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isEscape(QChar unit)
{
    return unit.unicode() >= kFirstEscape && unit.unicode() <= kLastEscape;
}

/**
 * A character that would break, hide or reorder what a name shows: C0 and C1
 * controls, DEL, the Unicode line breaks and the direction marks, embeddings,
 * overrides and isolates, which can make "gnp.txt" read "txt.png".
 */
bool isControl(QChar unit)
{
    const char16_t code = unit.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == QChar::LineSeparator
        || code == QChar::ParagraphSeparator || code == 0x061C || code == 0x200E || code == 0x200F
        || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

QChar visibleControl(QChar unit)
{
    return controlPicture(unit).value_or(QChar(QChar::ReplacementCharacter));
}

bool needsRewriting(const QString& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar unit) { return isEscape(unit) || isControl(unit); });
}

/** Turns each run of escaped bytes back into its bytes and reads them as Windows-1250. */
QString withEscapesDecoded(const QString& name)
{
    QString text;
    text.reserve(name.size());
    for (qsizetype at = 0; at < name.size();) {
        if (!isEscape(name[at])) {
            text += name[at++];
            continue;
        }
        QByteArray bytes;
        for (; at < name.size() && isEscape(name[at]); ++at)
            bytes += static_cast<char>(name[at].unicode() - kEscapeBase);
        QStringDecoder windows1250("windows-1250", QStringConverter::Flag::Stateless);
        text += windows1250.decode(bytes);
    }
    return text;
}

} // namespace

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

void decodeNameInto(const QByteArray& bytes, QString& name)
{
    if (!isAscii(bytes)) {
        name = decodeName(bytes);
        return;
    }
    name.resize(bytes.size());
    QChar* out = name.data();
    for (const char byte : bytes)
        *out++ = QLatin1Char(byte);
}

QString decodeName(const QByteArray& bytes)
{
    // Most names are plain ASCII: one widening copy instead of work per character.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype index = 0; index < bytes.size();) {
        const std::uint8_t lead = byteAt(bytes, index);
        if (lead < 0x80) {
            name += QChar(lead);
            ++index;
            continue;
        }
        const int length = validSequenceLength(bytes, index);
        if (length == 0) {
            name += QChar(static_cast<char16_t>(kEscapeBase + lead));
            ++index;
            continue;
        }
        appendUtf16(name, decodeSequence(bytes, index, length));
        index += length;
    }
    return name;
}

QByteArray encodeName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype index = 0; index < name.size(); ++index) {
        const QChar unit = name.at(index);
        // A pair comes first: U+10080 and its neighbours end in a unit of the escape range.
        if (unit.isHighSurrogate() && index + 1 < name.size() && name.at(index + 1).isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name.at(index + 1)));
            ++index;
        } else if (isEscape(unit)) {
            bytes += static_cast<char>(unit.unicode() - kEscapeBase);
        } else if (unit.isSurrogate()) {
            // decodeName never makes a lone surrogate outside the escapes, and UTF-8 has no form for one.
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit.unicode());
        }
    }
    return bytes;
}

QString displayName(const QString& name)
{
    if (!needsRewriting(name))
        return name;
    QString text = withEscapesDecoded(name);
    for (QChar& unit : text) {
        if (isControl(unit))
            unit = visibleControl(unit);
    }
    return text;
}

QString displayFileName(const QString& path)
{
    return displayName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

} // namespace forms
