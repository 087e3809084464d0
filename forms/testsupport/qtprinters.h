// SPDX-License-Identifier: MIT
// Readable GoogleTest output for Qt values. Control characters, escaped
// name bytes (lone surrogates) and raw bytes show as codes, so a failure
// about an escape shows the escape.
#pragma once

#include <iomanip>
#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"';
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        if (code < 0x20 || code == 0x7F || unit.isSurrogate() || code == u'\\' || code == u'"')
            *out << "\\u" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
                 << static_cast<unsigned>(code) << std::dec;
        else
            *out << QString(unit).toStdString();
    }
    *out << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << "b\"" << std::hex << std::uppercase;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7F && code != '\\' && code != '"')
            *out << static_cast<char>(code);
        else
            *out << "\\x" << std::setw(2) << std::setfill('0') << static_cast<unsigned>(code);
    }
    *out << std::dec << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out << ", ";
        PrintTo(list[i], out);
    }
    *out << ']';
}

inline void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << url.toString().toStdString();
}
