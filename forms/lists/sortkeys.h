// SPDX-License-Identifier: MIT
#pragma once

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

    /** The names, the first count of them in their final order and the rest in any order. */
    QStringList firstSorted(qsizetype count);
    /** All names in order. */
    QStringList sorted();

private:
    class Runs;
    std::unique_ptr<Runs> m_runs;
};

/** Sorts names as FileNameSorter does. */
void sortFileNames(QStringList& names);

} // namespace forms
