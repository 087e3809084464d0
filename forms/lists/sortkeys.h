// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QCollator>
#include <QStringList>
#include <QStringView>

namespace forms {

/** The file lists' collation: Slovak, without regard to case. */
QCollator fileNameCollator();

/**
 * A cheap sort key for a name made only of ASCII letters, digits, spaces,
 * dots, underscores and hyphens: the byte order of such keys (a shorter key
 * first when one starts the other) is the order of fileNameCollator(), "ch"
 * coming after "h" as in Slovak. Nothing for any other name.
 */
std::optional<QByteArray> asciiSortKey(QStringView name);

/**
 * Sorts names as a file list shows them: by fileNameCollator(), names it
 * finds equal by their exact text, so the order is total.
 */
void sortFileNames(QStringList& names);

} // namespace forms
