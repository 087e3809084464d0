// SPDX-License-Identifier: MIT
#include "text/codepage.h"

#include <algorithm>
#include <initializer_list>

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace forms {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// The converter's substitute for a byte it cannot map.
constexpr char16_t kSubstitute = 0x1A;

// Code pages 932, 936, 949 and 950 keep their converter for every decode rather than a byte table.
bool isMultiByteNumber(int number)
{
    constexpr int kMultiByte[] = { 932, 936, 949, 950 };
    return std::find(std::begin(kMultiByte), std::end(kMultiByte), number) != std::end(kMultiByte);
}

/** The names the converter may know the code page by, most specific first. */
QList<QByteArray> converterNames(int number)
{
    // Well-known numbers map to a fixed name. Numbers 28591 to 28606 become ISO-8859-1 to -16; for
    // example, 28592 minus 28590 gives ISO-8859-2. Any other number is tried under three
    // spellings; for example, 1252 gives windows-1252, then cp1252, then ibm-1252.
    switch (number) {
    case 932:
        return { "windows-31j" };
    case 10000:
        return { "macintosh" };
    case 20127:
        return { "US-ASCII" };
    case 65001:
        return { "UTF-8" };
    default:
        break;
    }
    if (number >= 28591 && number <= 28606)
        return { "ISO-8859-" + QByteArray::number(number - 28590) };
    const QByteArray digits = QByteArray::number(number);
    return { "windows-" + digits, "cp" + digits, "ibm-" + digits };
}

std::unique_ptr<QStringDecoder> openConverter(int number)
{
    // Zero or negative numbers, and numbers that no spelling opens, give null. Stateless makes
    // each decode call independent of the one before.
    if (number <= 0)
        return nullptr;
    for (const QByteArray& name : converterNames(number)) {
        auto decoder = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
        if (decoder->isValid())
            return decoder;
    }
    return nullptr;
}

} // namespace

CodePage::CodePage(int number)
    : m_number(number)
{
    std::unique_ptr<QStringDecoder> decoder = openConverter(number);
    if (!decoder) {
        // Harmless text for whoever decodes anyway: every byte as its Latin-1 character.
        for (size_t byte = 0; byte < m_table.size(); ++byte)
            m_table[byte] = static_cast<char16_t>(byte);
        return;
    }
    m_valid = true;
    // A single-byte page is turned once into a 256-entry table, and its converter is then dropped.
    if (isMultiByteNumber(number))
        m_decoder = std::move(decoder);
    else
        fillTable(*decoder);
}

CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

// Each byte is decoded on its own. A result that is not exactly one UTF-16 unit becomes U+FFFD.
// The converter's 0x1A substitute also becomes U+FFFD, unless the byte itself is 0x1A.
void CodePage::fillTable(QStringDecoder& decoder)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const QString text = decoder.decode(QByteArrayView(&c, 1));
        char16_t unit = text.size() == 1 ? text.front().unicode() : kReplacement;
        if (unit == kSubstitute && byte != kSubstitute)
            unit = kReplacement;
        m_table[static_cast<size_t>(byte)] = unit;
    }
    decoder.resetState();
}

void CodePage::appendDecoded(QString& out, QByteArrayView bytes) const
{
    if (m_decoder) {
        out += m_decoder->decode(bytes);
        return;
    }
    // On the table path the string grows once by exactly one character per byte, which is filled
    // in place with no decoder call.
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar* target = out.data() + start;
    for (const char c : bytes)
        *target++ = QChar(m_table[static_cast<unsigned char>(c)]);
}

QString CodePage::decode(QByteArrayView bytes) const
{
    QString text;
    appendDecoded(text, bytes);
    return text;
}

} // namespace forms
