// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>

#include <QByteArrayView>
#include <QString>

class QStringDecoder;

namespace forms {

/**
 * A Windows code page (1250, 1252, 932 and the like) turning bytes into text.
 * @note Single-byte code pages decode through a table of their 256
 * characters; the multi-byte ones (UTF-8, 932, 936, 949, 950, GB18030 and
 * any other whose converter joins bytes) through the system's converter, a
 * character's bytes together. Bytes the code page does not define become
 * U+FFFD; an invalid code page decodes every byte as its Latin-1 character.
 */
class CodePage {
public:
    /** The code page numbered as Windows numbers it; an unknown number gives an invalid code page. */
    explicit CodePage(int number);
    ~CodePage();
    CodePage(CodePage&&) noexcept;
    CodePage& operator=(CodePage&&) noexcept;

    int number() const { return m_number; }
    bool isValid() const { return m_valid; }
    /**
     * How many of bytes (which begin with a character) end between two
     * characters: the bytes after them begin a character that needs more.
     */
    qsizetype completeLength(QByteArrayView bytes) const;

    /** Appends the text of bytes to out. */
    void appendDecoded(QString& out, QByteArrayView bytes) const;
    QString decode(QByteArrayView bytes) const;

private:
    void fillTable(QStringDecoder& decoder);
    void findLeadBytes(QStringDecoder& decoder);
    /** The bytes of the character that starts at bytes[at], as far as its first two bytes tell. */
    qsizetype characterLength(QByteArrayView bytes, qsizetype at) const;

    int m_number = 0;
    bool m_valid = false;
    std::array<char16_t, 256> m_table {};
    std::unique_ptr<QStringDecoder> m_decoder;
    /** Of a multi-byte code page other than UTF-8: the bytes that begin a character of two bytes or more. */
    std::array<bool, 256> m_lead {};
    /** True when a lead byte and a digit begin a character of four bytes (GB18030). */
    bool m_fourByte = false;
};

} // namespace forms
