// SPDX-License-Identifier: MIT
#include "temptree.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>

#include "files/names.h"

namespace forms::fixtures {

namespace {

// Opens the file through POSIX with the path's raw bytes, so names that are not valid UTF-8 reach
// the file system unchanged. An existing file is truncated. A single write that stores fewer bytes
// than given counts as a failure, and both failures throw.
void writeBytes(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create test file " + path.toStdString());
    const ssize_t written = ::write(fd, content.constData(), static_cast<size_t>(content.size()));
    ::close(fd);
    if (written != content.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
}

} // namespace

TempTree::TempTree()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

// This is the nftw callback. The result of remove is ignored and 0 is returned, so one entry that
// cannot be removed does not stop the walk.
static int removeEntry(const char* entry, const struct stat*, int, struct FTW*)
{
    ::remove(entry);
    return 0; // go on past anything that cannot be removed
}

// FTW_DEPTH visits a folder's entries before the folder itself, so each folder is already empty
// when it is removed. FTW_PHYS removes symbolic links themselves rather than following them.
TempTree::~TempTree()
{
    // Qt's own removal converts names through UTF-8 and cannot reach the others.
    ::nftw(encodeName(path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QString TempTree::file(const QString& relative, const QByteArray& content)
{
    QString full = path() + QLatin1Char('/') + relative;
    // The result of mkpath is not checked, so a folder that cannot be made surfaces as writeBytes
    // throwing.
    QDir().mkpath(QFileInfo(full).path());
    writeBytes(encodeName(full), content);
    return full;
}

QString TempTree::fileWithRawName(const QByteArray& name, const QByteArray& content)
{
    // The name goes directly under the tree's root and no folders are made, so it should not
    // contain separators that need parents.
    const QByteArray full = encodeName(path()) + '/' + name;
    writeBytes(full, content);
    return decodeName(full);
}

QString TempTree::folder(const QString& relative)
{
    QString full = path() + QLatin1Char('/') + relative;
    QDir().mkpath(full);
    return full;
}

} // namespace forms::fixtures
