// SPDX-License-Identifier: MIT
#include "settings/storeformat.h"

#include <QStringDecoder>
#include <QStringView>

namespace forms {

namespace {

bool isSurrogatePair(const QString& text, qsizetype i)
{
    // A high surrogate followed by a low one is a valid UTF-16 pair; both units are copied
    // unchanged and the loop steps past the low one.
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

/**
 * Escapes what would change a line's meaning or not survive UTF-8:
 * backslashes, control characters, lone surrogates and, in names, INI syntax.
 */
QString escaped(const QString& text, bool name)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (isSurrogatePair(text, i)) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u < 0x20 || u == 0x7f || (name && QStringView(u"=[];#").contains(c))) {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

/** The code of exactly `digits` hex digits at `at`, or nothing. */
std::optional<char16_t> hexCode(QStringView text, qsizetype at, qsizetype digits)
{
    // Too few characters left fails, as for a text ending in "\x4".
    if (at + digits > text.size())
        return std::nullopt;
    char16_t code = 0;
    for (const QChar c : text.mid(at, digits)) {
        const qsizetype digit = QStringView(u"0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        // At most four digits are read, so the code always fits a char16_t; toLower() accepts
        // uppercase digits too.
        code = char16_t(qsizetype(code) * 16 + digit);
    }
    return code;
}

std::optional<QString> unescaped(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end fails the whole text.
        if (++i >= text.size())
            return std::nullopt;
        if (text[i] == u'\\') {
            out += u'\\';
        } else if (text[i] == u'n') {
            out += u'\n';
        } else if (text[i] == u'x' || text[i] == u'u') {
            const qsizetype digits = text[i] == u'x' ? 2 : 4;
            const std::optional<char16_t> code = hexCode(text, i + 1, digits);
            if (!code)
                return std::nullopt;
            out += QChar(*code);
            // i stands on the letter; skipping the digits leaves it on the last one for the loop
            // to pass.
            i += digits;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

/** The store's content; nothing when the file is damaged, an empty store when it does not exist. */
std::optional<Store> parseStore(const QByteArray& bytes)
{
    // Stateless decoding: any invalid UTF-8 sequence refuses the whole store instead of becoming
    // replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    Store store;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        // Duplicate section names are not merged; each becomes its own section.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const std::optional<QString> name = unescaped(line.mid(1, line.size() - 2));
            if (!name)
                return std::nullopt;
            store.append({ *name, {} });
            continue;
        }
        // Keys are split at the first '=', which escaped keys never hold raw; a value may hold
        // more. A line without '=', or an entry before any section, refuses the store.
        const qsizetype equals = line.indexOf(u'=');
        const std::optional<QString> key = equals >= 0 ? unescaped(line.left(equals)) : std::nullopt;
        const std::optional<QString> value = equals >= 0 ? unescaped(line.mid(equals + 1)) : std::nullopt;
        if (!key || !value || store.isEmpty())
            return std::nullopt;
        store.last().second.append({ *key, *value });
    }
    return store;
}

QByteArray serialiseStore(const Store& store)
{
    QString text;
    for (const auto& [section, entries] : store) {
        text += QLatin1Char('[') + escaped(section, true) + QStringLiteral("]\n");
        for (const auto& [key, value] : entries)
            text += escaped(key, true) + QLatin1Char('=') + escaped(value, false) + QLatin1Char('\n');
        // The blank line after each section is skipped by parseStore(), so a written store reads
        // back the same.
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace forms
