// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QStringList>
#include <QStringView>

namespace forms {

/**
 * A cheap sort key for a name made only of printable ASCII characters: the
 * byte order of such keys (a shorter key first when one starts the other)
 * is their order in Slovak collation without regard to case, "ch" coming
 * after "h". Nothing for any other name.
 */
std::optional<QByteArray> asciiSortKey(QStringView name);

/** Thrown by a sort that was told to stop. */
struct SortStopped { };

/**
 * Puts names in the order a file list shows them: Slovak collation without
 * regard to case, names it finds equal by their exact text, so the order is
 * total.
 * @note Names can be added as they are read, and the first names put in
 * place before the rest, for a list that shows them while it sorts on.
 */
class FileNameSorter {
public:
    FileNameSorter();
    explicit FileNameSorter(QStringList names);
    ~FileNameSorter();
    FileNameSorter(FileNameSorter&&) noexcept;
    FileNameSorter& operator=(FileNameSorter&&) noexcept;

    /** Adds a name; only before the first call of firstSorted or sorted. */
    void add(QString name);
    /** How many names were added. */
    qsizetype size() const;

    /** The names, the first count of them in their final order and the rest in any order. */
    QStringList firstSorted(qsizetype count);
    /** All names in order. */
    QStringList sorted();
    /** Makes the sorts from now on throw SortStopped soon after stop turns true; stop must outlive them. */
    void stopWhen(const std::atomic<bool>& stop);

private:
    class Runs;
    std::unique_ptr<Runs> m_runs;
};

/**
 * The names at one end of many in FileNameSorter's order, in bounded memory:
 * the first rows a list shows before it has sorted the rest, or its last row.
 * @note surelyOutside tells from a name's bytes alone, without decoding them,
 * that most names of a large folder are not among them.
 */
class EndFileNames {
public:
    enum class End { First, Last };

    EndFileNames(End end, qsizetype count);

    /** Whether the name of these bytes falls outside the count names at the end so far; false when unsure. */
    bool surelyOutside(const QByteArray& bytes) const;
    void add(QString name);
    /** The count names at the end of those added, in order. */
    QStringList sorted();

private:
    void keepEnd();

    End m_end;
    qsizetype m_count;
    FileNameSorter m_names;
    qsizetype m_held = 0;
    /** The cheap key of the kept name farthest from the end, once they are known and it has one. */
    std::optional<QByteArray> m_boundKey;
};

/** Sorts names as FileNameSorter does. */
void sortFileNames(QStringList& names);

} // namespace forms
