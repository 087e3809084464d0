// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace forms {

/**
 * A file name's bytes as text, losslessly: valid UTF-8 decodes as usual and
 * every byte that is not part of valid UTF-8 becomes U+DC80 + byte
 * (U+DC80–U+DCFF), so a Windows-1250 name from an old disk still lists.
 */
QString decodeName(const QByteArray& bytes);
/** Whether a name's bytes are all ASCII, which decodeName turns into the same characters. */
bool isAscii(QByteArrayView bytes);
/** decodeName into name, reusing its storage: no allocation per name when many go through one. */
void decodeNameInto(const QByteArray& bytes, QString& name);

/** The symbol that shows a C0 control or DEL on screen (U+2400–U+2421); nothing for any other character. */
inline std::optional<QChar> controlPicture(QChar c)
{
    // U+2400 SYMBOL FOR NULL; the C0 controls' symbols follow in order, and U+2421 is DEL's.
    const char16_t unit = c.unicode();
    if (unit < 0x20)
        return QChar(static_cast<char16_t>(0x2400 + unit));
    if (unit == 0x7F)
        return QChar(char16_t { 0x2421 });
    return std::nullopt;
}

/** The bytes of a name made by decodeName: U+DC80–U+DCFF turn back into their byte, the rest is UTF-8. */
QByteArray encodeName(const QString& name);

/**
 * The text shown for a name or a path: bytes that were not UTF-8 read as
 * Windows-1250, as old Central European disks wrote them, and control and
 * direction characters as visible symbols, so that a name stays on its one
 * row and reads in the order of its characters.
 */
QString displayName(const QString& name);

/** The last part of a path (its file's own name), shown as displayName shows a name. */
QString displayFileName(const QString& path);

} // namespace forms
