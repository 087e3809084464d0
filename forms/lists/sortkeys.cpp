// SPDX-License-Identifier: MIT
#include "lists/sortkeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

namespace forms {

namespace {

using Weight = std::uint8_t;

constexpr Weight kNoWeight = 0;
constexpr Weight kFirstDigit = 5;
constexpr Weight kFirstLetter = kFirstDigit + 10;
/** Where "ch" comes: right after "h", before "i". */
constexpr Weight kChWeight = kFirstLetter + ('h' - 'a') + 1;

constexpr Weight letterWeight(char lower)
{
    return static_cast<Weight>(kFirstLetter + (lower - 'a') + (lower > 'h' ? 1 : 0));
}

/** The collator's order of the characters a cheap key covers; kNoWeight for the rest. */
constexpr std::array<Weight, 128> makeWeights()
{
    std::array<Weight, 128> weights {};
    weights[' '] = 1;
    weights['_'] = 2;
    weights['-'] = 3;
    weights['.'] = 4;
    for (char digit = '0'; digit <= '9'; ++digit)
        weights[static_cast<size_t>(digit)] = static_cast<Weight>(kFirstDigit + (digit - '0'));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        weights[static_cast<size_t>(letter)] = letterWeight(letter);
        weights[static_cast<size_t>(letter - 'a' + 'A')] = letterWeight(letter);
    }
    return weights;
}

constexpr std::array<Weight, 128> kWeights = makeWeights();

Weight weightOf(QChar unit)
{
    return unit.unicode() < kWeights.size() ? kWeights[unit.unicode()] : kNoWeight;
}

bool isC(QChar unit)
{
    return unit == QLatin1Char('c') || unit == QLatin1Char('C');
}

bool isH(QChar unit)
{
    return unit == QLatin1Char('h') || unit == QLatin1Char('H');
}

/** How many leading characters of name have a weight. */
qsizetype coveredLength(QStringView name)
{
    qsizetype length = 0;
    while (length < name.size() && weightOf(name[length]) != kNoWeight)
        ++length;
    return length;
}

/** Writes the key of text, all of whose characters have a weight; returns the key's length. */
qsizetype writeKey(QStringView text, Weight* out)
{
    Weight* next = out;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (isC(text[at]) && at + 1 < text.size() && isH(text[at + 1])) {
            *next++ = kChWeight;
            ++at;
        } else {
            *next++ = weightOf(text[at]);
        }
    }
    return next - out;
}

/**
 * How much of a name without a cheap key surely collates as the cheap key of
 * that part says: the covered start without its last character, which an
 * accent after it may turn into another letter ("a" and U+0308 are "ä"),
 * and without a "c" whose "h" went with it.
 */
qsizetype safePrefixLength(QStringView name, qsizetype covered)
{
    qsizetype length = std::max<qsizetype>(covered - 1, 0);
    if (length > 0 && isC(name[length - 1]) && isH(name[length]))
        --length;
    return length;
}

QCollator makeCollator()
{
    QCollator collator(QLocale(QLocale::Slovak, QLocale::Slovakia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

/**
 * One name to sort with its cheap key, or for a name without one the key of
 * its safe prefix. The head holds the first eight weights, zero-padded: no
 * weight is zero, so heads order as the keys do as far as they reach.
 */
struct Entry {
    std::uint64_t head = 0;
    std::uint32_t keyAt = 0;
    std::uint32_t keyLength = 0;
    qsizetype index = 0;
};

constexpr std::uint32_t kHeadLength = 8;

std::uint64_t headOf(const Weight* key, qsizetype length)
{
    std::uint64_t head = 0;
    for (qsizetype at = 0; at < static_cast<qsizetype>(kHeadLength); ++at)
        head = (head << 8) | (at < length ? key[at] : 0U);
    return head;
}

/** Sorts cheaply keyed names by key and the rest by collation keys, then merges both runs. */
class Sorter {
public:
    explicit Sorter(const QStringList& names)
        : m_names(names)
    {
    }

    QStringList sorted()
    {
        split();
        sortCheap();
        sortCollated();
        return merged();
    }

private:
    void split()
    {
        qsizetype total = 0;
        for (const QString& name : m_names)
            total += name.size();
        // A key never has more weights than its name has characters.
        m_keys.resize(static_cast<size_t>(total));
        std::uint32_t keyAt = 0;
        for (qsizetype index = 0; index < m_names.size(); ++index) {
            const QStringView name = m_names[index];
            const qsizetype covered = coveredLength(name);
            const bool cheap = covered == name.size();
            Weight* key = m_keys.data() + keyAt;
            const qsizetype length = writeKey(name.first(cheap ? covered : safePrefixLength(name, covered)), key);
            (cheap ? m_cheap : m_collated)
                .push_back({ headOf(key, length), keyAt, static_cast<std::uint32_t>(length), index });
            keyAt += static_cast<std::uint32_t>(length);
        }
    }

    int compareKeys(const Entry& left, const Entry& right) const
    {
        if (left.head != right.head)
            return left.head < right.head ? -1 : 1;
        // Equal heads: both keys reach past the head, or they are the same key.
        const std::uint32_t common = std::min(left.keyLength, right.keyLength);
        if (common > kHeadLength) {
            const int order = std::memcmp(m_keys.data() + left.keyAt + kHeadLength,
                m_keys.data() + right.keyAt + kHeadLength, common - kHeadLength);
            if (order != 0)
                return order;
        }
        return left.keyLength < right.keyLength ? -1 : (left.keyLength > right.keyLength ? 1 : 0);
    }

    bool exactLess(const Entry& left, const Entry& right) const { return m_names[left.index] < m_names[right.index]; }

    void sortCheap()
    {
        std::sort(m_cheap.begin(), m_cheap.end(), [this](const Entry& left, const Entry& right) {
            const int order = compareKeys(left, right);
            return order != 0 ? order < 0 : exactLess(left, right);
        });
    }

    void sortCollated()
    {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(m_collated.size());
        for (const Entry& entry : m_collated)
            keys.push_back(m_collator.sortKey(m_names[entry.index]));
        std::vector<std::size_t> order(m_collated.size());
        for (std::size_t at = 0; at < order.size(); ++at)
            order[at] = at;
        std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
            const int byKey = keys[left].compare(keys[right]);
            return byKey != 0 ? byKey < 0 : exactLess(m_collated[left], m_collated[right]);
        });
        std::vector<Entry> entries;
        entries.reserve(order.size());
        for (const std::size_t at : order)
            entries.push_back(m_collated[at]);
        m_collated = std::move(entries);
    }

    /**
     * Whether a cheaply keyed name comes before a collated one. A difference
     * within the collated name's safe prefix, or a cheap key that ends inside
     * it, decides at the first collation level; anything else goes to the
     * collator.
     */
    bool cheapFirst(const Entry& cheap, const Entry& collated) const
    {
        const std::uint32_t common = std::min(cheap.keyLength, collated.keyLength);
        const int order = std::memcmp(m_keys.data() + cheap.keyAt, m_keys.data() + collated.keyAt, common);
        if (order != 0)
            return order < 0;
        if (cheap.keyLength < collated.keyLength)
            return true;
        const int byCollator = m_collator.compare(m_names[cheap.index], m_names[collated.index]);
        return byCollator != 0 ? byCollator < 0 : exactLess(cheap, collated);
    }

    QStringList merged() const
    {
        QStringList result;
        result.reserve(m_names.size());
        auto cheap = m_cheap.cbegin();
        auto collated = m_collated.cbegin();
        while (cheap != m_cheap.cend() && collated != m_collated.cend())
            result.append(m_names[(cheapFirst(*cheap, *collated) ? cheap++ : collated++)->index]);
        for (; cheap != m_cheap.cend(); ++cheap)
            result.append(m_names[cheap->index]);
        for (; collated != m_collated.cend(); ++collated)
            result.append(m_names[collated->index]);
        return result;
    }

    const QStringList& m_names;
    QCollator m_collator = makeCollator();
    std::vector<Weight> m_keys;
    std::vector<Entry> m_cheap;
    std::vector<Entry> m_collated;
};

} // namespace

QCollator fileNameCollator()
{
    return makeCollator();
}

std::optional<QByteArray> asciiSortKey(QStringView name)
{
    if (coveredLength(name) != name.size())
        return std::nullopt;
    QByteArray key(name.size(), Qt::Uninitialized);
    key.truncate(writeKey(name, reinterpret_cast<Weight*>(key.data())));
    return key;
}

void sortFileNames(QStringList& names)
{
    names = Sorter(names).sorted();
}

} // namespace forms
