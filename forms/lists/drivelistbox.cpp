// SPDX-License-Identifier: MIT
#include "lists/drivelistbox.h"

#include <algorithm>

#include <QDir>
#include <QMap>
#include <QStorageInfo>

namespace forms {

namespace {

constexpr int kRootRole = Qt::UserRole;

/** Kernel and container file systems: mounted everywhere, never browsed. */
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QByteArrayList kTypes = { "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
        "overlay", "squashfs", "securityfs", "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs",
        "fusectl", "autofs", "binfmt_misc", "efivarfs", "ramfs", "nsfs", "rpc_pipefs", "selinuxfs" };
    return kTypes.contains(type);
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

/** Where the system and the desktop mount the volumes a user opens. */
bool isUserMountPoint(const QString& root)
{
    const QStringList places
        = { QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media"), QDir::homePath() };
    return std::any_of(places.begin(), places.end(), [&](const QString& place) { return isInside(root, place); });
}

bool isBrowsed(const QStorageInfo& volume)
{
    return volume.isValid() && volume.isReady() && !isPseudoFileSystem(volume.fileSystemType())
        && volume.device().startsWith("/dev/") && isUserMountPoint(volume.rootPath());
}

QString displayText(const QString& root, const QString& name)
{
    return name.isEmpty() ? root : root + QStringLiteral(" [") + name + QLatin1Char(']');
}

/** The browsed volumes by root path, so the root comes first; a later mount on the same root hides the earlier. */
QMap<QString, QString> browsedVolumes()
{
    QMap<QString, QString> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (isBrowsed(volume))
            volumes.insert(volume.rootPath(), displayText(volume.rootPath(), volume.name()));
    }
    const QStorageInfo root = QStorageInfo::root();
    volumes.insert(QStringLiteral("/"), displayText(QStringLiteral("/"), root.name()));
    return volumes;
}

} // namespace

DriveListBox::DriveListBox(QWidget* parent)
    : Control<QComboBox>(parent)
{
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
    int best = -1;
    qsizetype bestLength = -1;
    for (int index = 0; index < count(); ++index) {
        const QString root = itemData(index, kRootRole).toString();
        if (isInside(folder, root) && root.size() > bestLength) {
            best = index;
            bestLength = root.size();
        }
    }
    if (best >= 0)
        setCurrentIndex(best);
    m_drive = Drive();
}

void DriveListBox::Refresh()
{
    const QString kept = m_drive;
    fill();
    // A volume that went away leaves the one that now holds its folder, usually the root.
    setDrive(kept.isEmpty() ? QDir::currentPath() : kept);
}

void DriveListBox::fill()
{
    clear();
    const QMap<QString, QString> volumes = browsedVolumes();
    for (auto volume = volumes.cbegin(); volume != volumes.cend(); ++volume)
        addItem(volume.value(), volume.key());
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
