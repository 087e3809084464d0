// SPDX-License-Identifier: MIT
#include "lists/pattern.h"

#include <optional>
#include <utility>

#include <QStringList>

#include "files/names.h"

namespace forms {

namespace {

using CodePoints = std::vector<char32_t>;

/** The text case-folded, one element per character so that "?" takes a whole surrogate pair. */
CodePoints folded(const QString& text)
{
    CodePoints points;
    const QList<uint> ucs4 = text.toCaseFolded().toUcs4();
    points.reserve(static_cast<size_t>(ucs4.size()));
    for (const uint point : ucs4)
        points.push_back(point);
    return points;
}

/**
 * Classic wildcard matching: on a mismatch only the latest "*" takes one more
 * character, since earlier ones can never help, so the work stays at most
 * name length times wildcard length whatever the wildcard holds.
 */
bool matchesWildcard(const CodePoints& name, const CodePoints& wildcard)
{
    size_t at = 0;
    size_t next = 0;
    size_t starAt = wildcard.size();
    size_t resumeAt = 0;
    while (at < name.size()) {
        if (next < wildcard.size() && wildcard[next] == U'*') {
            starAt = next++;
            resumeAt = at;
        } else if (next < wildcard.size() && (wildcard[next] == U'?' || wildcard[next] == name[at])) {
            ++next;
            ++at;
        } else if (starAt < wildcard.size()) {
            next = starAt + 1;
            at = ++resumeAt;
        } else {
            return false;
        }
    }
    while (next < wildcard.size() && wildcard[next] == U'*')
        ++next;
    return next == wildcard.size();
}

/**
 * The folded extension of a "*.ext" wildcard, nothing for any other wildcard.
 * Case folding maps each character to one character and nothing but "." to
 * ".", so for an extension without dots or wildcards "folded name ends with
 * .ext" is the same as "the folded text after the name's last dot is ext".
 */
std::optional<std::u16string> plainExtension(const QString& wildcard)
{
    if (!wildcard.startsWith(QLatin1String("*.")))
        return std::nullopt;
    const QString extension = wildcard.mid(2);
    for (const QChar unit : extension) {
        if (unit == QLatin1Char('*') || unit == QLatin1Char('?') || unit == QLatin1Char('.'))
            return std::nullopt;
    }
    return extension.toCaseFolded().toStdU16String();
}

/** The text after the name's last dot, case-folded; nothing for a name without a dot. */
std::optional<std::u16string> foldedExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QStringView extension = QStringView(name).mid(dot + 1);
    std::u16string result;
    result.reserve(static_cast<size_t>(extension.size()));
    for (const QChar unit : extension) {
        if (unit.unicode() >= 0x80)
            return extension.toString().toCaseFolded().toStdU16String();
        // Folding ASCII is lowering it.
        result.push_back(static_cast<char16_t>(unit.toLower().unicode()));
    }
    return result;
}

/** The extension of a name of ASCII bytes, lowered (which is folding it); nothing without a dot. */
std::optional<std::u16string> asciiExtension(const QByteArray& bytes)
{
    const qsizetype dot = bytes.lastIndexOf('.');
    if (dot < 0)
        return std::nullopt;
    std::u16string result;
    result.reserve(static_cast<size_t>(bytes.size() - dot - 1));
    for (qsizetype index = dot + 1; index < bytes.size(); ++index) {
        const char byte = bytes[index];
        result.push_back(static_cast<char16_t>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte));
    }
    return result;
}

} // namespace

FilePattern::FilePattern(const QString& pattern)
{
    const QStringList wildcards = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& wildcard : wildcards) {
        // The classic "all files" wildcard, which also takes names without an extension.
        if (wildcard == QLatin1String("*.*"))
            m_matchesAll = true;
        else if (std::optional<std::u16string> extension = plainExtension(wildcard))
            m_extensions.insert(std::move(*extension));
        else
            m_otherWildcards.push_back(folded(wildcard));
    }
}

bool FilePattern::matches(const QString& name) const
{
    if (m_matchesAll)
        return true;
    if (!m_extensions.empty()) {
        const std::optional<std::u16string> extension = foldedExtension(name);
        if (extension && m_extensions.contains(*extension))
            return true;
    }
    return !m_otherWildcards.empty() && matchesOtherWildcards(name);
}

bool FilePattern::matchesBytes(const QByteArray& bytes) const
{
    if (m_matchesAll)
        return true;
    // An ASCII name decodes to the same characters, so its extension can be looked up from its bytes.
    if (!isAscii(bytes))
        return matches(decodeName(bytes));
    if (!m_extensions.empty()) {
        const std::optional<std::u16string> extension = asciiExtension(bytes);
        if (extension && m_extensions.contains(*extension))
            return true;
    }
    return !m_otherWildcards.empty() && matchesOtherWildcards(QString::fromLatin1(bytes));
}

bool FilePattern::matchesOtherWildcards(const QString& name) const
{
    const CodePoints foldedName = folded(name);
    for (const CodePoints& wildcard : m_otherWildcards) {
        if (matchesWildcard(foldedName, wildcard))
            return true;
    }
    return false;
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    return FilePattern(pattern).matches(name);
}

} // namespace forms
