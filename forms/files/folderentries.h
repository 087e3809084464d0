// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace forms {

/** Names packed one after another in one block: many names cost two allocations, not one each. */
class PackedNames {
public:
    void add(const char* name, qsizetype length)
    {
        m_bytes.insert(m_bytes.end(), name, name + length);
        m_ends.push_back(static_cast<qsizetype>(m_bytes.size()));
    }
    void append(const PackedNames& more);
    qsizetype size() const { return static_cast<qsizetype>(m_ends.size()); }
    /** The memory the names take. */
    std::size_t bytes() const { return m_bytes.size() + m_ends.size() * sizeof(qsizetype); }

    /** Keeps, in order and in place, only the names keep(bytes) holds for; keep sees each name once. */
    template <typename Keep> void keepIf(Keep&& keep)
    {
        char* const data = m_bytes.data();
        qsizetype start = 0;
        qsizetype written = 0;
        // The kept names since the last one dropped are moved down together, when the next is dropped.
        qsizetype run = 0;
        std::size_t kept = 0;
        const auto moveRun = [&](qsizetype runEnd) {
            if (written != run)
                std::memmove(data + written, data + run, static_cast<std::size_t>(runEnd - run));
            written += runEnd - run;
        };
        for (const qsizetype end : m_ends) {
            if (keep(QByteArray::fromRawData(data + start, end - start))) {
                m_ends[kept++] = written + (end - run);
            } else {
                moveRun(start);
                run = end;
            }
            start = end;
        }
        moveRun(start);
        m_ends.resize(kept);
        m_bytes.resize(static_cast<std::size_t>(written));
    }

    /** Hands each name to use in the order added; the bytes are valid only during the call. */
    template <typename Use> void forEach(Use&& use) const
    {
        qsizetype start = 0;
        for (const qsizetype end : m_ends) {
            use(QByteArray::fromRawData(m_bytes.data() + start, end - start));
            start = end;
        }
    }

private:
    std::vector<char> m_bytes;
    std::vector<qsizetype> m_ends;
};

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
 * While it lives, the first read of folder on this thread keeps the names of
 * the other kind, and the first read of that kind gets them instead of
 * reading the folder again: entering a folder reads it once for the folder
 * list and the file list. Later reads go to the disk as ever.
 */
class SharedFolderRead {
public:
    explicit SharedFolderRead(const QString& folder);
    ~SharedFolderRead();
    SharedFolderRead(const SharedFolderRead&) = delete;
    SharedFolderRead& operator=(const SharedFolderRead&) = delete;

    struct State;

private:
    friend void forEachEntryName(const QString&, EntryKind, const std::function<void(const QByteArray&)>&);
    friend PackedNames entryNamesWhere(const QString&, EntryKind, const std::function<bool(const QByteArray&)>&);
    std::unique_ptr<State> m_state;
};

/**
 * The names of one kind in folder for which keep(bytes) holds, packed in
 * the system's order; keep sees each name once.
 * @note Where a shared read kept this kind's names, they are sifted in
 * place, without copying them again.
 * @throws RuntimeError as forEachEntryName.
 */
PackedNames entryNamesWhere(const QString& folder, EntryKind kind, const std::function<bool(const QByteArray&)>& keep);

/**
 * The names in a folder (symbolic links count as what they point to),
 * decoded with decodeName, unsorted.
 * @throws RuntimeError as forEachEntryName.
 */
QStringList listFolder(const QString& folder, EntryKind kind);

} // namespace forms
