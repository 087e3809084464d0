// SPDX-License-Identifier: MIT
#include "files/volumes.h"

#include <dirent.h>
#include <mntent.h>
#include <paths.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QThread>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

/**
 * How long a volume may take to answer before it counts as not ready: the
 * order of a network timeout. A sleeping disk, a waking network share or an
 * automounted folder answers well within it.
 */
constexpr std::chrono::milliseconds kAnswerWithin { 30000 };
/** How long the user-interface thread waits before it shows the wait cursor. */
constexpr std::chrono::milliseconds kShowBusyAfter { 150 };
/** How long it waits between two rounds of painting. */
constexpr std::chrono::milliseconds kPaintEvery { 15 };

std::function<QList<Volume>()>& source()
{
    static std::function<QList<Volume>()> function;
    return function;
}

/** One line of the system's mount table. */
struct Mount {
    QString root;
    QByteArray device;
    QByteArray type;
};

/**
 * The mount table as the system keeps it, in mounting order. Reading it asks
 * no volume anything, so a volume that does not answer cannot stop it.
 */
QList<Mount> mountTable()
{
    QList<Mount> mounts;
    FILE* table = ::setmntent(_PATH_MOUNTED, "re");
    if (!table)
        return mounts;
    mntent entry {};
    char buffer[4 * PATH_MAX];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer))
        mounts.append({ decodeName(entry.mnt_dir), entry.mnt_fsname, entry.mnt_type });
    ::endmntent(table);
    return mounts;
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

bool isBrowsed(const Mount& mount)
{
    return !isPseudoFileSystem(mount.type) && mount.device.startsWith("/dev/") && isUserMountPoint(mount.root);
}

QByteArray canonicalPath(const QByteArray& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

/** A label as the device manager writes it in a link's name: unsafe bytes as \xNN. */
QByteArray unescapedLabel(const QByteArray& name)
{
    QByteArray label;
    for (qsizetype at = 0; at < name.size(); ++at) {
        bool isHex = false;
        const int byte = name.mid(at + 2, 2).toInt(&isHex, 16);
        if (name.mid(at, 2) == "\\x" && at + 4 <= name.size() && isHex) {
            label += static_cast<char>(byte);
            at += 3;
        } else {
            label += name.at(at);
        }
    }
    return label;
}

/** The labels of the system's block devices, by the device's canonical path; from the device folder, never the volume.
 */
QMap<QByteArray, QString> deviceLabels()
{
    QMap<QByteArray, QString> labels;
    const QByteArray folder = "/dev/disk/by-label/";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name = entry->d_name;
        if (name != "." && name != "..")
            labels.insert(canonicalPath(folder + name), decodeName(unescapedLabel(name)));
    }
    ::closedir(dir);
    return labels;
}

QList<Volume> systemVolumes()
{
    // By root path, so the root comes first; a later mount on the same root hides the earlier.
    QMap<QString, Volume> volumes;
    const QMap<QByteArray, QString> labels = deviceLabels();
    const auto labelOf = [&labels](const QByteArray& device) {
        return device.startsWith("/dev/") ? labels.value(canonicalPath(device)) : QString();
    };
    QByteArray rootDevice;
    for (const Mount& mount : mountTable()) {
        if (mount.root == QLatin1String("/"))
            rootDevice = mount.device;
        else if (isBrowsed(mount))
            volumes.insert(mount.root, { mount.root, labelOf(mount.device), true });
    }
    volumes.insert(QStringLiteral("/"), { QStringLiteral("/"), labelOf(rootDevice), true });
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

namespace {

/** A statfs of a volume's root and then of a path on it, made on a thread of its own. */
struct Probe {
    std::mutex mutex;
    std::condition_variable answered;
    bool rootAnswered = false;
    bool done = false;
    int error = 0; ///< errno of the statfs that failed, 0 when both answered
};

void runProbe(const std::shared_ptr<Probe>& probe, const QByteArray& root, const QByteArray& path)
{
    struct statfs info { };
    int error = ::statfs(root.constData(), &info) == 0 ? 0 : errno;
    {
        const std::lock_guard lock(probe->mutex);
        probe->rootAnswered = true;
    }
    if (error == 0 && path != root)
        error = ::statfs(path.constData(), &info) == 0 ? 0 : errno;
    {
        const std::lock_guard lock(probe->mutex);
        probe->error = error;
        probe->done = true;
    }
    probe->answered.notify_all();
}

/** A probe still waiting for a volume, and the folder it waits on: the volume's root, or the path when only that hangs.
 */
struct WaitingProbe {
    QString folder;
    std::shared_ptr<Probe> probe;
};

std::mutex& waitingMutex()
{
    static std::mutex mutex;
    return mutex;
}

QList<WaitingProbe>& waitingProbes()
{
    static QList<WaitingProbe> probes;
    return probes;
}

bool isDone(Probe& probe)
{
    const std::lock_guard lock(probe.mutex);
    return probe.done;
}

/** Whether an earlier probe still waits on a folder that holds path; forgets the probes that have answered. */
bool stillWaitingOn(const QString& path)
{
    const std::lock_guard lock(waitingMutex());
    waitingProbes().removeIf([](const WaitingProbe& waiting) { return isDone(*waiting.probe); });
    return std::any_of(waitingProbes().cbegin(), waitingProbes().cend(),
        [&path](const WaitingProbe& waiting) { return isInsideFolder(path, waiting.folder); });
}

/** The root of the mount that holds path by its text: the longest mount folder that contains it. */
QString mountRootOf(const QString& path)
{
    QString best = QStringLiteral("/");
    for (const Mount& mount : mountTable()) {
        if (mount.root.size() > best.size() && isInsideFolder(path, mount.root))
            best = mount.root;
    }
    return best;
}

bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

/** The wait cursor while the user-interface thread waits for a volume. */
class BusyCursor {
public:
    ~BusyCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    void show()
    {
        if (!m_shown && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }

private:
    bool m_shown = false;
};

/**
 * Waits until the probe is done or the limit has passed; true when it is
 * done. On the user-interface thread the windows keep painting meanwhile
 * (every event but the user's input, which waits for the handler to end) and
 * the wait cursor shows once the wait is noticeable.
 */
bool waitForAnswer(Probe& probe, std::chrono::milliseconds limit)
{
    std::unique_lock lock(probe.mutex);
    if (!onUserInterfaceThread())
        return probe.answered.wait_for(lock, limit, [&probe] { return probe.done; });
    const auto start = std::chrono::steady_clock::now();
    BusyCursor cursor;
    while (!probe.answered.wait_for(lock, kPaintEvery, [&probe] { return probe.done; })) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= limit)
            return false;
        lock.unlock();
        if (waited >= kShowBusyAfter)
            cursor.show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
    }
    return true;
}

bool meansNotReady(int error)
{
    return error == ENOMEDIUM || error == ENXIO || error == ENODEV || error == EIO || error == ENOTCONN;
}

/**
 * Asks the volume that holds path whether it answers, on a second thread,
 * waiting for the answer up to kAnswerWithin. A volume that does not answer
 * keeps that thread; later paths on it are refused at once until it answers.
 */
void probeVolume(const QString& path)
{
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : normalisedFolder(path);
    if (stillWaitingOn(absolute))
        throw RuntimeError(DeviceUnavailable, path);
    const QString root = mountRootOf(absolute);
    auto probe = std::make_shared<Probe>();
    std::thread(runProbe, probe, encodeName(root), systemPath(absolute)).detach();
    if (!waitForAnswer(*probe, kAnswerWithin)) {
        const QString waitingOn = [&probe, &absolute, &root] {
            const std::lock_guard lock(probe->mutex);
            return probe->rootAnswered ? absolute : root;
        }();
        const std::lock_guard waiting(waitingMutex());
        waitingProbes().append({ waitingOn, probe });
        throw RuntimeError(DeviceUnavailable, path);
    }
    // Other failures (a missing file, no permission) are the caller's to report, with their own numbers.
    if (meansNotReady(probe->error))
        throw RuntimeError(DeviceUnavailable, path);
}

} // namespace

void requireReadyVolume(const QString& path)
{
    if (source()) {
        const std::optional<Volume> volume = volumeOf(path, source()());
        if (volume && !volume->ready)
            throw RuntimeError(DeviceUnavailable, path);
    }
    probeVolume(path);
}

} // namespace forms
