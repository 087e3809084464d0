// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>

#include "controls/control.h"

namespace forms {

/**
 * The drive list box: the mounted volumes a user browses (the root,
 * removable media, user mounts). Drive is the picked volume's root folder,
 * which a folder list accepts as its Path.
 * @note Change is raised when the user picks a volume, not when code sets Drive.
 */
class DriveListBox : public Control<QComboBox> {
public:
    /** Starts on the volume that holds the process's current folder. */
    explicit DriveListBox(QWidget* parent);

    /** The picked volume's root folder. */
    QString Drive() const;
    /** Picks the volume holding the given folder (the one with the longest root that contains it). */
    void setDrive(const QString& drive);
    /** Reads the mounted volumes again, keeping the picked one while it is still mounted. */
    void Refresh();

    /** The Change event: the user picked a volume. */
    Handler onChange;

private:
    void fill();
    void picked(int index);

    /** The volume before the user's pick, to tell a change from picking the same one again. */
    QString m_drive;
};

} // namespace forms
