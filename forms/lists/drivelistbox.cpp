// SPDX-License-Identifier: MIT
#include "lists/drivelistbox.h"

#include <QDir>

#include "files/names.h"
#include "files/volumes.h"

namespace forms {

namespace {

// Each item keeps its volume's root path under this role, apart from the shown text.
constexpr int kRootRole = Qt::UserRole;

QString displayText(const Volume& volume)
{
    // An unnamed volume shows its root alone; a root "/media/usb" named "STICK" shows "/media/usb
    // [STICK]".
    const QString text = volume.name.isEmpty()
        ? volume.rootPath
        : volume.rootPath + QStringLiteral(" [") + volume.name + QLatin1Char(']');
    return displayName(text);
}

} // namespace

DriveListBox::DriveListBox(QWidget* parent)
    : Control<QComboBox>(parent)
{
    // activated is raised only for a user's choice, so setting the index from code never reaches
    // picked.
    connect(this, &QComboBox::activated, this, &DriveListBox::picked);
    fill();
    setDrive(QDir::currentPath());
}

QString DriveListBox::Drive() const
{
    return currentData(kRootRole).toString();
}

void DriveListBox::setDrive(const QString& drive)
{
    const QString folder = QDir::current().absoluteFilePath(drive);
    QList<Volume> listed;
    for (int index = 0; index < count(); ++index)
        listed.append({ itemData(index, kRootRole).toString(), QString(), true });
    if (const std::optional<Volume> volume = volumeOf(folder, listed))
        setCurrentIndex(findData(volume->rootPath, kRootRole));
    // Kept even when set from code, so the user picking the same volume later raises no Change.
    m_drive = Drive();
}

void DriveListBox::Refresh()
{
    const QString kept = m_drive;
    // fill clears the box, which is why the pick was copied into kept first.
    fill();
    // A volume that went away leaves the one that now holds its folder, usually the root.
    setDrive(kept.isEmpty() ? QDir::currentPath() : kept);
}

void DriveListBox::fill()
{
    clear();
    for (const Volume& volume : browsableVolumes())
        addItem(displayText(volume), volume.rootPath);
}

void DriveListBox::picked(int index)
{
    const QString root = itemData(index, kRootRole).toString();
    if (root == m_drive)
        return;
    m_drive = root;
    dispatch(onChange);
}

} // namespace forms
