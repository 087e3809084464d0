// SPDX-License-Identifier: MIT
#pragma once

#include <QListWidget>
#include <QStyle>

#include "controls/control.h"

namespace forms {

/**
 * The folder list box: the folders from the root down to Path, each
 * indented under the one before, then the subfolders of Path (hidden ones
 * left out, sorted without regard to case).
 * @note A double-click or Enter on an entry opens it: Path changes and Change
 * is raised. Setting Path from code raises Change too, before setPath returns.
 */
class DirListBox : public Control<QListWidget> {
public:
    /** Starts on the process's current folder. */
    explicit DirListBox(QWidget* parent);

    /** The open folder: a root keeps its separator, other folders have none at the end. */
    QString Path() const { return m_path; }
    /**
     * Opens another folder and raises Change when it differs from the current one;
     * a relative path is taken from the process's current folder.
     * @throws RuntimeError 76 for a missing folder, 68 for a volume not ready, 70 when
     * unreadable; Path and the entries stay as they were then.
     */
    void setPath(const QString& path);
    /** Reads the open folder again, without Change. @throws RuntimeError as setPath. */
    void Refresh();

    /** The folder shown at an entry (ancestors first, then subfolders). */
    QString List(int index) const;
    int ListCount() const { return count(); }

    /** The Change event: Path has changed. */
    Handler onChange;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(int index);
    /** Replaces Path and the entries at once, after the folder was read. */
    void fill(const QString& folder, const QStringList& subfolders);
    void addEntry(const QString& folder, const QString& text, int level, QStyle::StandardPixmap icon);

    QString m_path;
    QStringList m_folders;
};

} // namespace forms
