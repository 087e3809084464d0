// SPDX-License-Identifier: MIT
// A user-space volume that never answers, mounted in a mount namespace of
// its own in a child process: the file layer must neither hang on it nor
// let it hold up any other volume.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QString>

#include "errornumber.h"
#include "files/folderentries.h"
#include "files/posixfiles.h"
#include "files/volumes.h"
#include "temptree.h"

namespace forms {
namespace {

using Clock = std::chrono::steady_clock;
using fixtures::errorNumberOf;

const char* const kStuckRoot = "/mnt/stuck";

/** What the child tells the parent, one line each: "SKIP why" or "FAIL what". */
class Report {
public:
    explicit Report(int fd)
        : m_fd(fd)
    {
    }
    void line(const std::string& text) const
    {
        const std::string whole = text + '\n';
        [[maybe_unused]] const ssize_t written = ::write(m_fd, whole.data(), whole.size());
    }
    void expect(bool ok, const std::string& what) const
    {
        if (!ok)
            line("FAIL " + what);
    }

private:
    int m_fd;
};

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

/** A mount namespace of this process's own: as root directly, otherwise inside a user namespace. */
bool enterPrivateMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::getuid());
        const std::string gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny")
            || !writeFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    // Nothing mounted here may reach the machine's own mount table.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

/**
 * Mounts a FUSE volume at kStuckRoot whose server never reads a request, so
 * every question to it waits for ever. /mnt gets a scratch file system first,
 * so the mount point is made nowhere but here. Returns the connection, -1 on failure.
 */
int mountStuckVolume()
{
    if (::mount("scratch", "/mnt", "tmpfs", 0, "size=1m") != 0 || ::mkdir(kStuckRoot, 0755) != 0)
        return -1;
    const int connection = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (connection < 0)
        return -1;
    const std::string options = "fd=" + std::to_string(connection)
        + ",rootmode=40000,user_id=" + std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("/dev/fuse", kStuckRoot, "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        ::close(connection);
        return -1;
    }
    return connection;
}

double secondsOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void checkFileLayer(const Report& report, const QString& elsewhere)
{
    const QString stuck = QString::fromLatin1(kStuckRoot);
    bool listed = false;
    for (const Volume& volume : browsableVolumes())
        listed = listed || volume.rootPath == stuck;
    report.expect(listed, "the drive list does not show the volume that does not answer");

    report.expect(errorNumberOf([&] { OpenFile(elsewhere + QStringLiteral("/a.txt")).readAll(); }) == 0,
        "a file on another volume does not open");
    report.expect(errorNumberOf([&] { listFolder(elsewhere, EntryKind::Files); }) == 0,
        "a folder on another volume does not list");

    int first = 0;
    const double waited = secondsOf([&] { first = errorNumberOf([&] { listFolder(stuck, EntryKind::Folders); }); });
    report.expect(first == DeviceUnavailable, "listing the volume gave " + std::to_string(first) + ", not 68");
    report.expect(waited < 5, "listing the volume took " + std::to_string(waited) + " s");

    int again = 0;
    const double waitedAgain
        = secondsOf([&] { again = errorNumberOf([&] { OpenFile(stuck + QStringLiteral("/photos/a.jpg")); }); });
    report.expect(again == DeviceUnavailable, "opening a file on the volume gave " + std::to_string(again));
    report.expect(
        waitedAgain < 0.5, "a second question to the volume waited again, " + std::to_string(waitedAgain) + " s");

    report.expect(errorNumberOf([&] { OpenFile(elsewhere + QStringLiteral("/a.txt")).readAll(); }) == 0,
        "another volume stops opening once one does not answer");
}

[[noreturn]] void runChild(int reportFd, const QString& elsewhere)
{
    const Report report(reportFd);
    if (!enterPrivateMountNamespace()) {
        report.line("SKIP no private mount namespace here: " + std::string(std::strerror(errno)));
        ::_exit(0);
    }
    const int connection = mountStuckVolume();
    if (connection < 0) {
        report.line("SKIP cannot mount a user-space volume (/dev/fuse): " + std::string(std::strerror(errno)));
        ::_exit(0);
    }
    checkFileLayer(report, elsewhere);
    // Closing the connection ends the volume: every question still waiting on it fails at once.
    ::close(connection);
    ::umount2(kStuckRoot, MNT_DETACH);
    ::_exit(0);
}

/** Reads the child's report until it ends or the time is up; false when the time ran out. */
bool readReport(int fd, std::string& text, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait { fd, POLLIN, 0 };
        if (::poll(&wait, 1, int(left)) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return true;
        text.append(buffer, std::size_t(got));
    }
}

TEST(StuckVolume, NeitherHangsTheFileLayerNorHoldsUpOtherVolumes)
{
    fixtures::TempTree tree;
    tree.file(QStringLiteral("a.txt"), "text");
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        runChild(pipe[1], tree.path());
    }
    ::close(pipe[1]);
    std::string report;
    const bool finished = readReport(pipe[0], report, Clock::now() + std::chrono::seconds(30));
    ::close(pipe[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(finished) << "the file layer hung on a volume that does not answer";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended abnormally\n" << report;
    if (report.rfind("SKIP ", 0) == 0)
        GTEST_SKIP() << report.substr(5);
    EXPECT_EQ(report, "");
}

} // namespace
} // namespace forms
