// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <QByteArray>
#include <QString>

namespace forms {

/**
 * Whether a file name matches a file list's pattern: one or more
 * wildcards separated by ";", with "*" for any run of characters and
 * "?" for one character, compared without regard to letter case.
 * @note A name without "*" or "?" matches only that exact name;
 * "*.*" matches every name, also one without a dot.
 */
bool matchesPattern(const QString& name, const QString& pattern);

/**
 * A pattern read once for matching many names, with matchesPattern's
 * meaning. Wildcards of the form "*.ext" are looked up by the name's
 * extension, so a long list of them costs one lookup per name.
 */
class FilePattern {
public:
    explicit FilePattern(const QString& pattern);

    bool matches(const QString& name) const;
    /** matches() for a name as its raw bytes (decoded as decodeName does), mostly without decoding them. */
    bool matchesBytes(const QByteArray& bytes) const;

private:
    using CodePoints = std::vector<char32_t>;

    bool matchesOtherWildcards(const QString& name) const;

    bool m_matchesAll = false;
    /** The case-folded extensions of the "*.ext" wildcards; short ones need no allocation to look up. */
    std::unordered_set<std::u16string> m_extensions;
    /** The case-folded remaining wildcards. */
    std::vector<CodePoints> m_otherWildcards;
};

} // namespace forms
