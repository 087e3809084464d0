// SPDX-License-Identifier: MIT
#define FUSE_USE_VERSION 31
#include "sleepyvolume.h"

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace forms::fixtures {

namespace {

struct Sleep {
    std::string folder;
    std::chrono::milliseconds wakeUp;
    std::mutex mutex;
    std::chrono::steady_clock::time_point lastAnswer {};
};

Sleep& sleep()
{
    return *static_cast<Sleep*>(fuse_get_context()->private_data);
}

/** Every request passes here: after a quiet second the volume has gone to sleep and takes its time to wake. */
std::string wake(const char* path)
{
    Sleep& state = sleep();
    const std::lock_guard lock(state.mutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - state.lastAnswer > std::chrono::seconds(1))
        std::this_thread::sleep_for(state.wakeUp);
    state.lastAnswer = std::chrono::steady_clock::now();
    return state.folder + path;
}

int getAttributes(const char* path, struct stat* info, fuse_file_info* /*file*/)
{
    return ::lstat(wake(path).c_str(), info) == 0 ? 0 : -errno;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*file*/,
    fuse_readdir_flags /*flags*/)
{
    DIR* dir = ::opendir(wake(path).c_str());
    if (!dir)
        return -errno;
    while (const dirent* entry = ::readdir(dir))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags {});
    ::closedir(dir);
    return 0;
}

int openFile(const char* path, fuse_file_info* file)
{
    const int fd = ::open(wake(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readFile(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    wake(path);
    const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int releaseFile(const char* /*path*/, fuse_file_info* file)
{
    ::close(static_cast<int>(file->fh));
    return 0;
}

int fileSystemInfo(const char* path, struct statvfs* info)
{
    return ::statvfs(wake(path).c_str(), info) == 0 ? 0 : -errno;
}

fuse_operations operations()
{
    fuse_operations ops {};
    ops.getattr = getAttributes;
    ops.readdir = readFolder;
    ops.open = openFile;
    ops.read = readFile;
    ops.release = releaseFile;
    ops.statfs = fileSystemInfo;
    return ops;
}

} // namespace

SleepyVolume::SleepyVolume(const std::string& folder, const std::string& mountPoint, std::chrono::milliseconds wakeUp)
    : m_wakeUp(wakeUp)
{
    static const fuse_operations ops = operations();
    char program[] = "sleepy";
    char* argv[] = { program, nullptr };
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    // Leaked on purpose: the volume lives as long as the process that serves it.
    auto* state = new Sleep { folder, wakeUp, {}, {} };
    m_fuse = fuse_new(&args, &ops, sizeof ops, state);
    m_ready = m_fuse && fuse_mount(m_fuse, mountPoint.c_str()) == 0;
}

SleepyVolume::~SleepyVolume()
{
    if (m_fuse) {
        if (m_ready)
            fuse_unmount(m_fuse);
        fuse_destroy(m_fuse);
    }
}

void SleepyVolume::serve()
{
    // A volume that never wakes never reads a request: one read and then left unanswered would hold its
    // caller beyond any signal, while one never read lets the caller be killed.
    if (m_ready && m_wakeUp != never)
        fuse_loop(m_fuse);
}

} // namespace forms::fixtures
