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
constexpr int kUtf8 = 65001;

/** True when bytes decode to one character that the converter knows. */
bool isOneCharacter(QStringDecoder& decoder, QByteArrayView bytes)
{
    const QString text = decoder.decode(bytes);
    return text.size() == 1 && text.front() != QChar(kReplacement) && text.front() != QChar(kSubstitute);
}

bool isDigit(quint8 byte)
{
    return byte >= '0' && byte <= '9';
}

/** The names the converter may know the code page by, most specific first. */
QList<QByteArray> converterNames(int number)
{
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
    if (number == kUtf8) {
        m_decoder = std::move(decoder);
        return;
    }
    fillTable(*decoder);
    findLeadBytes(*decoder);
    if (std::find(m_lead.begin(), m_lead.end(), true) != m_lead.end())
        m_decoder = std::move(decoder);
}

CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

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

void CodePage::findLeadBytes(QStringDecoder& decoder)
{
    // A lead byte is no character alone, and one with a trail byte that every double-byte code page allows.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char pair[] = { static_cast<char>(byte), static_cast<char>(0xA1) };
        m_lead[static_cast<size_t>(byte)]
            = !isOneCharacter(decoder, QByteArrayView(pair, 1)) && isOneCharacter(decoder, QByteArrayView(pair, 2));
    }
    const char fourBytes[] = { static_cast<char>(0x81), '0', static_cast<char>(0x81), '0' };
    m_fourByte = isOneCharacter(decoder, QByteArrayView(fourBytes, 4));
    decoder.resetState();
}

qsizetype CodePage::characterLength(QByteArrayView bytes, qsizetype at) const
{
    const qsizetype size = bytes.size();
    const auto byte = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
    const quint8 lead = byte(at);
    if (m_number != kUtf8) {
        if (!m_lead[lead])
            return 1;
        if (at + 1 >= size)
            return 0;
        const qsizetype length = m_fourByte && isDigit(byte(at + 1)) ? 4 : 2;
        return at + length > size ? 0 : length;
    }
    // A lead byte says how many continuation bytes follow; a sequence cut short by other bytes is the
    // decoder's to replace, one cut short by the end waits for the bytes to come.
    const qsizetype declared = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    qsizetype length = 1;
    while (length < declared && at + length < size && (byte(at + length) & 0xC0) == 0x80)
        ++length;
    return length < declared && at + length == size ? 0 : length;
}

qsizetype CodePage::completeLength(QByteArrayView bytes) const
{
    if (!m_decoder)
        return bytes.size();
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = characterLength(bytes, at);
        if (length == 0)
            return at;
        at += length;
    }
    return bytes.size();
}

void CodePage::appendDecoded(QString& out, QByteArrayView bytes) const
{
    if (m_decoder) {
        out += m_decoder->decode(bytes);
        return;
    }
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
