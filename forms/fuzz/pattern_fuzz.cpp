// SPDX-License-Identifier: MIT
// Matches any name against any pattern (UTF-16 input, "pattern\nname") and
// compares the answer with a plain, slow matcher written from the rule: the
// fast paths of the file lists' matcher, on names and on their bytes, must
// never change what matches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QString>
#include <QStringList>

#include "files/names.h"
#include "lists/pattern.h"

namespace {

bool globMatches(const QList<uint>& name, const QList<uint>& wildcard)
{
    // reachable[j]: the wildcard's first j characters can take the name read so far.
    std::vector<bool> reachable(static_cast<size_t>(wildcard.size()) + 1, false);
    reachable[0] = true;
    for (qsizetype j = 0; j < wildcard.size() && wildcard[j] == U'*'; ++j)
        reachable[static_cast<size_t>(j) + 1] = true;
    for (const uint c : name) {
        std::vector<bool> next(reachable.size(), false);
        for (qsizetype j = 0; j < wildcard.size(); ++j) {
            const auto at = static_cast<size_t>(j);
            if (wildcard[j] == U'*')
                next[at + 1] = next[at] || reachable[at + 1] || reachable[at];
            else if (reachable[at] && (wildcard[j] == U'?' || wildcard[j] == c))
                next[at + 1] = true;
        }
        reachable = std::move(next);
    }
    return reachable.back();
}

bool referenceMatches(const QString& name, const QString& pattern)
{
    const QList<uint> foldedName = name.toCaseFolded().toUcs4();
    for (const QString& wildcard : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (wildcard == QLatin1String("*.*") || globMatches(foldedName, wildcard.toCaseFolded().toUcs4()))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const qsizetype split = input.indexOf(QLatin1Char('\n'));
    if (split < 0)
        return 0;
    const QString pattern = input.left(split);
    const QString name = input.mid(split + 1);
    const forms::FilePattern filter(pattern);
    if (filter.matches(name) != referenceMatches(name, pattern))
        std::abort();
    // The lists match names by their bytes, which decode to what they match.
    const QByteArray bytes = forms::encodeName(name);
    if (filter.matchesBytes(bytes) != referenceMatches(forms::decodeName(bytes), pattern))
        std::abort();
    return 0;
}
