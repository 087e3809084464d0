// SPDX-License-Identifier: MIT
// User-space volumes that answer late or never, mounted in a mount namespace
// of their own in a child process: a slow volume is waited for while the
// event loop goes on, one that never answers is not ready after the limit,
// and neither holds up any other volume.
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
#include <thread>

#include <gtest/gtest.h>

#include <QString>
#include <QTimer>

#include "errornumber.h"
#include "files/folderentries.h"
#include "files/posixfiles.h"
#include "files/volumes.h"
#include "rowname.h"
#include "sleepyvolume.h"
#include "temptree.h"

namespace forms {
namespace {

using Clock = std::chrono::steady_clock;
using fixtures::errorNumberOf;
using std::chrono::milliseconds;

const char* const kSlowRoot = "/mnt/slow";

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

/** A scratch file system on /mnt, so that the mount point is made nowhere but here. */
bool makeMountPoint()
{
    return ::mount("scratch", "/mnt", "tmpfs", 0, "size=1m") == 0 && ::mkdir(kSlowRoot, 0755) == 0;
}

double secondsOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Row {
    const char* name;
    milliseconds wakeUp;
};

/** Lists the volume's folder and opens its file; while it waits the event loop must go on. */
void checkSlowVolume(const Report& report, const Row& row)
{
    const QString slow = QString::fromLatin1(kSlowRoot);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    QStringList names;
    int error = 0;
    const double waited
        = secondsOf([&] { error = errorNumberOf([&] { names = listFolder(slow + "/photos", EntryKind::Files); }); });
    report.expect(error == 0, "listing the volume gave " + std::to_string(error));
    report.expect(names == QStringList { QStringLiteral("a.jpg") }, "the volume's folder listed wrong");
    report.expect(waited >= std::chrono::duration<double>(row.wakeUp).count() * 0.9,
        "the volume answered before it woke: " + std::to_string(waited) + " s");
    report.expect(errorNumberOf([&] { OpenFile(slow + "/photos/a.jpg").readAll(); }) == 0, "the file does not open");
    // The timer runs on the waiting thread: it ticks only if the wait let events through.
    if (row.wakeUp >= milliseconds(1000))
        report.expect(
            ticks >= 10, "the event loop stood still while the volume woke: " + std::to_string(ticks) + " ticks");
}

void checkStuckVolume(const Report& report, const QString& elsewhere)
{
    const QString stuck = QString::fromLatin1(kSlowRoot);
    bool listed = false;
    for (const Volume& volume : browsableVolumes())
        listed = listed || volume.rootPath == stuck;
    report.expect(listed, "the drive list does not show the volume that does not answer");

    int first = 0;
    const double waited = secondsOf([&] { first = errorNumberOf([&] { listFolder(stuck, EntryKind::Folders); }); });
    report.expect(first == DeviceUnavailable, "listing the volume gave " + std::to_string(first) + ", not 68");
    report.expect(waited >= 29 && waited < 40, "the volume was given up after " + std::to_string(waited) + " s");

    int again = 0;
    const double waitedAgain
        = secondsOf([&] { again = errorNumberOf([&] { OpenFile(stuck + QStringLiteral("/photos/a.jpg")); }); });
    report.expect(again == DeviceUnavailable, "opening a file on the volume gave " + std::to_string(again));
    report.expect(
        waitedAgain < 0.5, "a second question to the volume waited again, " + std::to_string(waitedAgain) + " s");

    report.expect(errorNumberOf([&] { OpenFile(elsewhere + QStringLiteral("/a.txt")).readAll(); }) == 0,
        "another volume stops opening once one does not answer");
}

[[noreturn]] void runChild(int reportFd, const Row& row, const QString& served, const QString& elsewhere)
{
    const Report report(reportFd);
    if (!enterPrivateMountNamespace() || !makeMountPoint()) {
        report.line("SKIP no private mount namespace here: " + std::string(std::strerror(errno)));
        ::_exit(0);
    }
    fixtures::SleepyVolume volume(served.toStdString(), kSlowRoot, row.wakeUp);
    if (!volume.ready()) {
        report.line("SKIP cannot mount a user-space volume (/dev/fuse)");
        ::_exit(0);
    }
    std::thread([&volume] { volume.serve(); }).detach();
    report.expect(errorNumberOf([&] { OpenFile(elsewhere + QStringLiteral("/a.txt")).readAll(); }) == 0,
        "a file on another volume does not open");
    if (row.wakeUp == fixtures::SleepyVolume::never)
        checkStuckVolume(report, elsewhere);
    else
        checkSlowVolume(report, row);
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

class SlowVolume : public testing::TestWithParam<Row> { };

TEST_P(SlowVolume, IsWaitedForUntilTheLimitWithoutHoldingUpOtherVolumes)
{
    fixtures::TempTree served;
    served.file(QStringLiteral("photos/a.jpg"), "picture");
    fixtures::TempTree elsewhere;
    elsewhere.file(QStringLiteral("a.txt"), "text");
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        runChild(pipe[1], GetParam(), served.path(), elsewhere.path());
    }
    ::close(pipe[1]);
    std::string report;
    const bool finished = readReport(pipe[0], report, Clock::now() + std::chrono::seconds(60));
    ::close(pipe[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(finished) << "the file layer hung on the volume";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended abnormally\n" << report;
    if (report.rfind("SKIP ", 0) == 0)
        GTEST_SKIP() << report.substr(5);
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Volumes, SlowVolume,
    testing::Values(Row { "answers_at_once", milliseconds(0) }, Row { "wakes_in_2_5_s", milliseconds(2500) },
        Row { "wakes_in_10_s", milliseconds(10000) }, Row { "never_answers", fixtures::SleepyVolume::never }),
    fixtures::RowName());

} // namespace
} // namespace forms
