// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace forms {

/** Which entries of a folder to read. */
enum class EntryKind {
    Files, ///< regular files, and links to them
    Folders, ///< folders, and links to them
};

/**
 * Hands the raw bytes of each entry name of one kind in folder to onName,
 * on the calling thread, without "." and "..", in the system's order.
 * @note A large folder is read on a second thread meanwhile, so reading the
 * disk overlaps with what onName does. The bytes are valid only during the
 * call.
 * @throws RuntimeError 76 for a missing folder, 70 when it cannot be read,
 * 68 for a volume that is not ready, and so on; a failure halfway through
 * comes after the names read before it.
 */
void forEachEntryName(const QString& folder, EntryKind kind, const std::function<void(const QByteArray&)>& onName);

/**
 * The names in a folder (symbolic links count as what they point to),
 * decoded with decodeName, unsorted.
 * @throws RuntimeError as forEachEntryName.
 */
QStringList listFolder(const QString& folder, EntryKind kind);

} // namespace forms
