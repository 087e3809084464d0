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
    bool ready
        = true; ///< false: listed, but its files cannot be read (a test's volumes; the system's are asked when used)

    bool operator==(const Volume&) const = default;
};

/**
 * The volumes a user browses: the root, removable media under /media and
 * /run/media, mounts under /mnt and the home folder; sorted by root path,
 * so the root comes first. Kernel and container file systems are left out.
 * @note Read from the mount table alone: no volume is asked anything, so
 * one that does not answer cannot hold the list up.
 */
QList<Volume> browsableVolumes();

/** Replaces where browsableVolumes() comes from (tests); an empty function restores the system's list. */
void setVolumeSource(std::function<QList<Volume>()> source);

/** The volume holding a path: the one with the longest root that contains it. */
std::optional<Volume> volumeOf(const QString& path, const QList<Volume>& volumes);

/**
 * Asks the one volume that holds path whether it answers, and never any
 * other volume. A slow volume (a waking network share, a spun-down disk) is
 * waited for, up to 30 s; on the user-interface thread the windows keep
 * painting meanwhile, the user's input waits, and the wait cursor shows.
 * @throws RuntimeError 68 when that volume reports no medium or a lost
 * connection, or has not answered within 30 s; at once while an earlier
 * question to it is still unanswered.
 */
void requireReadyVolume(const QString& path);

/** Whether path is folder itself or lies inside it. */
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace forms
