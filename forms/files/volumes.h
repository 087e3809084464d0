// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

namespace forms {

/** A mounted volume as the drive list shows it. */
struct Volume {
    QString rootPath; ///< where it is mounted
    QString name; ///< its label; may be empty
    bool ready = true; ///< false: listed, but its files cannot be read (no medium, unreadable)

    bool operator==(const Volume&) const = default;
};

/**
 * The volumes a user browses: the root, removable media under /media and
 * /run/media, mounts under /mnt and the home folder; sorted by root path,
 * so the root comes first. Kernel and container file systems are left out.
 */
QList<Volume> browsableVolumes();

/** Replaces where browsableVolumes() comes from (tests); an empty function restores the system's list. */
void setVolumeSource(std::function<QList<Volume>()> source);

/** The volume holding a path: the one with the longest root that contains it. */
std::optional<Volume> volumeOf(const QString& path, const QList<Volume>& volumes);

/** @throws RuntimeError 68 when the path lies on a volume that is not ready. */
void requireReadyVolume(const QString& path);

/** Whether path is folder itself or lies inside it. */
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace forms
