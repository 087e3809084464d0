// SPDX-License-Identifier: MIT
#include "files/volumes.h"

#include <algorithm>

#include <QDir>
#include <QMap>
#include <QStorageInfo>

#include "errors/runtimeerror.h"

namespace forms {

namespace {

std::function<QList<Volume>()>& source()
{
    static std::function<QList<Volume>()> function;
    return function;
}

/** Kernel and container file systems: mounted everywhere, never browsed. */
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QByteArrayList kTypes = { "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
        "overlay", "squashfs", "securityfs", "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs",
        "fusectl", "autofs", "binfmt_misc", "efivarfs", "ramfs", "nsfs", "rpc_pipefs", "selinuxfs" };
    return kTypes.contains(type);
}

/** Where the system and the desktop mount the volumes a user opens. */
bool isUserMountPoint(const QString& root)
{
    const QStringList places
        = { QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media"), QDir::homePath() };
    return std::any_of(places.begin(), places.end(), [&](const QString& place) { return isInsideFolder(root, place); });
}

bool isBrowsed(const QStorageInfo& volume)
{
    return volume.isValid() && !isPseudoFileSystem(volume.fileSystemType()) && volume.device().startsWith("/dev/")
        && isUserMountPoint(volume.rootPath());
}

QList<Volume> systemVolumes()
{
    // By root path, so the root comes first; a later mount on the same root hides the earlier.
    QMap<QString, Volume> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (isBrowsed(volume))
            volumes.insert(volume.rootPath(), { volume.rootPath(), volume.name(), volume.isReady() });
    }
    const QStorageInfo root = QStorageInfo::root();
    volumes.insert(QStringLiteral("/"), { QStringLiteral("/"), root.name(), true });
    return volumes.values();
}

} // namespace

bool isInsideFolder(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QList<Volume> browsableVolumes()
{
    if (source())
        return source()();
    return systemVolumes();
}

void setVolumeSource(std::function<QList<Volume>()> function)
{
    source() = std::move(function);
}

std::optional<Volume> volumeOf(const QString& path, const QList<Volume>& volumes)
{
    std::optional<Volume> best;
    for (const Volume& volume : volumes) {
        if (isInsideFolder(path, volume.rootPath) && (!best || volume.rootPath.size() > best->rootPath.size()))
            best = volume;
    }
    return best;
}

void requireReadyVolume(const QString& path)
{
    const std::optional<Volume> volume = volumeOf(path, browsableVolumes());
    if (volume && !volume->ready)
        throw RuntimeError(DeviceUnavailable, path);
}

} // namespace forms
