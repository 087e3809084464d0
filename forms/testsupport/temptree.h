// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "qtprinters.h"

namespace forms::fixtures {

/** A temporary folder that tests build file trees in; removed with the object. */
class TempTree {
public:
    TempTree();
    /** Removes the tree byte-exactly, names that are not valid UTF-8 included. */
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    /** The folder, without a final separator. */
    QString path() const { return m_dir.path(); }
    /** Creates a file (and its folders) at a path relative to the tree; returns its full path. */
    QString file(const QString& relative, const QByteArray& content = QByteArray());
    /** The same with a name given as raw bytes, which need not be valid UTF-8. */
    QString fileWithRawName(const QByteArray& name, const QByteArray& content = QByteArray());
    /** Creates a folder (and its parents); returns its full path. */
    QString folder(const QString& relative);

private:
    QTemporaryDir m_dir;
};

} // namespace forms::fixtures
