// SPDX-License-Identifier: MIT
#include "lists/sortkeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

namespace forms {

namespace {

using Weight = std::uint8_t;

constexpr Weight kNoWeight = 0;

/**
 * Printable ASCII in the collator's order, letter case aside: spaces and
 * punctuation each have their own place before the digits, and "ch" is a
 * letter of its own right after "h".
 */
constexpr std::string_view kCollationOrder = R"( _-,;:!?.'"()[]{}@*/\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz)";

struct Weights {
    std::array<Weight, 128> ofCharacter {};
    Weight ofCh = kNoWeight;
};

constexpr Weights makeWeights()
{
    Weights weights;
    Weight next = 1;
    for (const char character : kCollationOrder) {
        const auto at = static_cast<std::size_t>(static_cast<unsigned char>(character));
        weights.ofCharacter[at] = next++;
        if (character >= 'a' && character <= 'z')
            weights.ofCharacter[at - 'a' + 'A'] = weights.ofCharacter[at];
        if (character == 'h')
            weights.ofCh = next++;
    }
    return weights;
}

constexpr Weights kWeights = makeWeights();
constexpr Weight kChWeight = kWeights.ofCh;

Weight weightOf(QChar unit)
{
    return unit.unicode() < kWeights.ofCharacter.size() ? kWeights.ofCharacter[unit.unicode()] : kNoWeight;
}

/** The weight of a byte of a name; kNoWeight for one that is not printable ASCII. */
Weight weightOfByte(char byte)
{
    const auto unit = static_cast<std::uint8_t>(byte);
    return unit < kWeights.ofCharacter.size() ? kWeights.ofCharacter[unit] : kNoWeight;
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
 * Where a name of these bytes surely comes against a name whose cheap key is
 * key: 1 after it, -1 before it, 0 when unsure or equal. Compared weight by
 * weight without decoding the bytes. Sure when they differ at a printable
 * ASCII character that has another one after it, or that ends the name:
 * then no accent that follows can change that character, and the rest of
 * the name has no say.
 */
int sureOrderAgainstKey(const QByteArray& bytes, const QByteArray& key)
{
    qsizetype at = 0;
    for (qsizetype index = 0; index < bytes.size(); ++index, ++at) {
        Weight weight = weightOfByte(bytes[index]);
        if (weight == kNoWeight)
            return 0;
        if (isC(QLatin1Char(bytes[index])) && index + 1 < bytes.size() && isH(QLatin1Char(bytes[index + 1]))) {
            weight = kChWeight;
            ++index;
        }
        // A key that ends where the other goes on comes first.
        const Weight other = at < key.size() ? static_cast<Weight>(key[at]) : kNoWeight;
        if (weight == other)
            continue;
        if (index + 1 < bytes.size() && weightOfByte(bytes[index + 1]) == kNoWeight)
            return 0;
        return weight > other ? 1 : -1;
    }
    return at < key.size() ? -1 : 0;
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

/**
 * A name's place in the list of names to sort, with its cheap key or, for a
 * name without one, the key of its safe prefix. The head holds the key's
 * first eight weights, zero-padded: no weight is zero, so heads order as the
 * keys do as far as they reach.
 */
struct Entry {
    std::uint64_t head = 0;
    std::uint32_t keyAt = 0;
    std::uint32_t keyLength = 0;
    qsizetype index = 0;
};

/** A name without a cheap key, with its key from the collator. */
struct CollatedEntry {
    Entry entry;
    QCollatorSortKey key;
};

constexpr std::uint32_t kHeadLength = 8;

std::uint64_t headOf(const Weight* key, qsizetype length)
{
    std::uint64_t head = 0;
    for (qsizetype at = 0; at < static_cast<qsizetype>(kHeadLength); ++at)
        head = (head << 8) | (at < length ? key[at] : 0U);
    return head;
}

/**
 * Sorts run[inPlace, ...) far enough that its first count entries are in
 * their final order; the entries before inPlace already are, and none after
 * them comes before them.
 */
template <class Item, class Less>
void putFirstInPlace(std::vector<Item>& run, std::size_t count, std::size_t& inPlace, Less less)
{
    count = std::min(count, run.size());
    if (count <= inPlace)
        return;
    const auto from = run.begin() + static_cast<std::ptrdiff_t>(inPlace);
    const auto to = run.begin() + static_cast<std::ptrdiff_t>(count);
    if (to != run.end())
        std::nth_element(from, to, run.end(), less);
    std::sort(from, to, less);
    inPlace = count;
}

QCollator fileNameCollator()
{
    QCollator collator(QLocale(QLocale::Slovak, QLocale::Slovakia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

/**
 * The names split into two runs: those with a cheap key, sorted by it, and
 * the rest, sorted by the collator's keys. Merging the runs asks the
 * collator only where the safe prefix of a collated name cannot tell.
 */
class FileNameSorter::Runs {
public:
    void add(QString name)
    {
        // A key never has more weights than its name has characters; the store grows by doubling.
        const std::size_t needed = m_keysUsed + static_cast<std::size_t>(name.size());
        if (needed > m_keys.size())
            m_keys.resize(std::max(needed, 2 * m_keys.size()));
        m_names.append(std::move(name));
        addEntry(m_names.size() - 1);
    }

    qsizetype size() const { return m_names.size(); }

    void stopWhen(const std::atomic<bool>& stop) { m_stop = &stop; }

    QStringList firstSorted(qsizetype count)
    {
        putInPlace(static_cast<std::size_t>(count));
        QStringList names;
        names.reserve(m_names.size());
        const auto [cheap, collated] = merge(names, count);
        for (auto rest = cheap; rest != m_cheap.cend(); ++rest)
            names.append(m_names[rest->index]);
        for (auto rest = collated; rest != m_collated.cend(); ++rest)
            names.append(m_names[rest->entry.index]);
        return names;
    }

    QStringList sorted()
    {
        putInPlace(static_cast<std::size_t>(m_names.size()));
        QStringList names;
        names.reserve(m_names.size());
        merge(names, m_names.size());
        return names;
    }

private:
    using CheapRun = std::vector<Entry>;
    using CollatedRun = std::vector<CollatedEntry>;

    void addEntry(qsizetype index)
    {
        const QStringView name = m_names[index];
        const qsizetype covered = coveredLength(name);
        const bool cheap = covered == name.size();
        Weight* key = m_keys.data() + m_keysUsed;
        const qsizetype length = writeKey(name.first(cheap ? covered : safePrefixLength(name, covered)), key);
        const Entry entry { headOf(key, length), m_keysUsed, static_cast<std::uint32_t>(length), index };
        m_keysUsed += static_cast<std::uint32_t>(length);
        if (cheap)
            m_cheap.push_back(entry);
        else
            m_collated.push_back({ entry, m_collator.sortKey(m_names[index]) });
    }

    void putInPlace(std::size_t count)
    {
        putFirstInPlace(m_cheap, count, m_cheapInPlace, [this](const Entry& left, const Entry& right) {
            checkStop();
            return cheapLess(left, right);
        });
        putFirstInPlace(m_collated, count, m_collatedInPlace, [this](const auto& left, const auto& right) {
            checkStop();
            const int order = left.key.compare(right.key);
            return order != 0 ? order < 0 : exactLess(left.entry, right.entry);
        });
    }

    /** A sort nobody waits for any more ends at its next comparison; what it leaves is never used. */
    void checkStop() const
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            throw SortStopped();
    }

    /** Appends the first count names of both runs in order; returns where each run goes on. */
    std::pair<CheapRun::const_iterator, CollatedRun::const_iterator> merge(QStringList& names, qsizetype count) const
    {
        auto cheap = m_cheap.cbegin();
        auto collated = m_collated.cbegin();
        for (qsizetype taken = 0; taken < count; ++taken) {
            if (cheap == m_cheap.cend() && collated == m_collated.cend())
                break;
            const bool cheapNext
                = collated == m_collated.cend() || (cheap != m_cheap.cend() && cheapFirst(*cheap, collated->entry));
            names.append(m_names[cheapNext ? (cheap++)->index : (collated++)->entry.index]);
        }
        return { cheap, collated };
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

    bool cheapLess(const Entry& left, const Entry& right) const
    {
        const int order = compareKeys(left, right);
        return order != 0 ? order < 0 : exactLess(left, right);
    }

    /**
     * Whether a cheaply keyed name comes before a collated one. A difference
     * within the collated name's safe prefix, or a cheap key that ends inside
     * it, decides at the collator's first level; anything else goes to the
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

    QStringList m_names;
    const QCollator m_collator = fileNameCollator();
    std::vector<Weight> m_keys;
    std::uint32_t m_keysUsed = 0;
    CheapRun m_cheap;
    CollatedRun m_collated;
    std::size_t m_cheapInPlace = 0;
    std::size_t m_collatedInPlace = 0;
    const std::atomic<bool>* m_stop = nullptr;
};

std::optional<QByteArray> asciiSortKey(QStringView name)
{
    if (coveredLength(name) != name.size())
        return std::nullopt;
    QByteArray key(name.size(), Qt::Uninitialized);
    key.truncate(writeKey(name, reinterpret_cast<Weight*>(key.data())));
    return key;
}

FileNameSorter::FileNameSorter()
    : m_runs(std::make_unique<Runs>())
{
}

FileNameSorter::FileNameSorter(QStringList names)
    : FileNameSorter()
{
    for (QString& name : names)
        m_runs->add(std::move(name));
}

FileNameSorter::~FileNameSorter() = default;
FileNameSorter::FileNameSorter(FileNameSorter&&) noexcept = default;
FileNameSorter& FileNameSorter::operator=(FileNameSorter&&) noexcept = default;

void FileNameSorter::add(QString name)
{
    m_runs->add(std::move(name));
}

qsizetype FileNameSorter::size() const
{
    return m_runs->size();
}

QStringList FileNameSorter::firstSorted(qsizetype count)
{
    return m_runs->firstSorted(count);
}

QStringList FileNameSorter::sorted()
{
    return m_runs->sorted();
}

void FileNameSorter::stopWhen(const std::atomic<bool>& stop)
{
    m_runs->stopWhen(stop);
}

/**
 * How many more names than it keeps an EndFileNames holds before it drops the others. Few: in a folder's
 * order the bound that sets most names aside is found after a few hundred names, and each drop sorts only these.
 */
constexpr qsizetype kEndNamesSlack = 256;

EndFileNames::EndFileNames(End end, qsizetype count)
    : m_end(end)
    , m_count(std::max<qsizetype>(count, 0))
{
}

bool EndFileNames::surelyOutside(const QByteArray& bytes) const
{
    return m_boundKey && sureOrderAgainstKey(bytes, *m_boundKey) == (m_end == End::First ? 1 : -1);
}

void EndFileNames::add(QString name)
{
    m_names.add(std::move(name));
    if (++m_held >= m_count + kEndNamesSlack)
        keepEnd();
}

QStringList EndFileNames::sorted()
{
    if (m_end == End::Last) {
        const QStringList all = m_names.sorted();
        return all.mid(std::max<qsizetype>(all.size() - m_count, 0));
    }
    QStringList first = m_names.firstSorted(m_count);
    first.resize(std::min(m_count, first.size()));
    return first;
}

void EndFileNames::keepEnd()
{
    QStringList kept = sorted();
    m_boundKey = kept.isEmpty() ? std::nullopt : asciiSortKey(m_end == End::First ? kept.last() : kept.first());
    m_held = kept.size();
    m_names = FileNameSorter(std::move(kept));
}

void sortFileNames(QStringList& names)
{
    names = FileNameSorter(std::move(names)).sorted();
}

} // namespace forms
