// SPDX-License-Identifier: MIT
#include "lists/pattern.h"

#include <vector>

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

} // namespace

bool matchesPattern(const QString& name, const QString& pattern)
{
    const CodePoints foldedName = folded(name);
    const QStringList specs = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& spec : specs) {
        // The classic "all files" spec, which also takes names without an extension.
        if (spec == QLatin1String("*.*") || matchesSpec(foldedName, folded(spec)))
            return true;
    }
    return false;
}

} // namespace forms
