// SPDX-License-Identifier: MIT
#include "lists/pattern.h"

#include <optional>
#include <utility>

#include <QStringList>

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
 * name length times spec length whatever the spec holds.
 */
bool matchesSpec(const CodePoints& name, const CodePoints& spec)
{
    size_t at = 0;
    size_t next = 0;
    size_t starAt = spec.size();
    size_t resumeAt = 0;
    while (at < name.size()) {
        if (next < spec.size() && spec[next] == U'*') {
            starAt = next++;
            resumeAt = at;
        } else if (next < spec.size() && (spec[next] == U'?' || spec[next] == name[at])) {
            ++next;
            ++at;
        } else if (starAt < spec.size()) {
            next = starAt + 1;
            at = ++resumeAt;
        } else {
            return false;
        }
    }
    while (next < spec.size() && spec[next] == U'*')
        ++next;
    return next == spec.size();
}

/**
 * The folded extension of a "*.ext" spec, nothing for any other spec.
 * Case folding maps each character to one character and nothing but "." to
 * ".", so for an extension without dots or wildcards "folded name ends with
 * .ext" is the same as "the folded text after the name's last dot is ext".
 */
std::optional<std::u16string> plainExtension(const QString& spec)
{
    if (!spec.startsWith(QLatin1String("*.")))
        return std::nullopt;
    const QString extension = spec.mid(2);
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

} // namespace

FilePattern::FilePattern(const QString& pattern)
{
    const QStringList specs = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& spec : specs) {
        // The classic "all files" spec, which also takes names without an extension.
        if (spec == QLatin1String("*.*"))
            m_matchesAll = true;
        else if (std::optional<std::u16string> extension = plainExtension(spec))
            m_extensions.insert(std::move(*extension));
        else
            m_otherSpecs.push_back(folded(spec));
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
    return !m_otherSpecs.empty() && matchesOtherSpec(name);
}

bool FilePattern::matchesOtherSpec(const QString& name) const
{
    const CodePoints foldedName = folded(name);
    for (const CodePoints& spec : m_otherSpecs) {
        if (matchesSpec(foldedName, spec))
            return true;
    }
    return false;
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    return FilePattern(pattern).matches(name);
}

} // namespace forms
