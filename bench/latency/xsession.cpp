// SPDX-License-Identifier: MIT
#include "xsession.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// The POSIX environment of this process, merged below into each child's environment.
extern char** environ;

namespace latency {

// Keeps fractions: a difference of 1500 µs gives 1.5.
double millisecondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// --- processes ------------------------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
    const std::string& folder)
{
    // The inherited environment goes in first and the given entries overwrite it by name, so a
    // duplicate name keeps the given value; an entry with no '=' is kept with an empty value.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        const auto equals = line.find('=');
        merged[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    for (const auto& [name, value] : environment)
        merged[name] = value;
    std::vector<std::string> lines;
    lines.reserve(merged.size());
    for (const auto& [name, value] : merged) {
        lines.push_back(name);
        lines.back().append(1, '=').append(value);
    }
    // envp points into the buffers of lines, which must stay alive and unchanged until the spawn
    // below.
    std::vector<char*> envp;
    envp.reserve(lines.size() + 1);
    for (std::string& line : lines)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    // A copy, because posix_spawnp wants non-const char pointers and argv is const.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    argp.reserve(args.size() + 1);
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a folder the child starts in this process's working directory.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The programs' own chatter would mix into the table.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for argv[0] and returns an error number rather than setting
    // errno; a nonzero result throws.
    const int failed = ::posix_spawnp(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

// An exited child is left alone; otherwise SIGTERM, then up to 100 checks 20 ms apart (2 s), then
// SIGKILL and a blocking reap so no zombie stays behind.
Process::~Process()
{
    if (!running())
        return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100 && running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running()) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
}

// Reaps without blocking; once a status is stored the child counts as ended for good and waitpid
// is not called again.
bool Process::running()
{
    if (m_status)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return !m_status;
}

// Blocks until the child ends; true only for a normal exit with code 0, so a child ended by a
// signal counts as failed.
bool Process::wait()
{
    if (!m_status) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            m_status = status;
    }
    return m_status && WIFEXITED(*m_status) && WEXITSTATUS(*m_status) == 0;
}

// Reads a kB field of /proc/<pid>/status as MB, e.g. "VmHWM:   20480 kB" gives 20; the ':' check
// keeps a longer field name with the same prefix from matching; -1 when the field or process is
// absent.
double statusMegabytes(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr) / 1024;
    }
    return -1;
}

// Writing 5 to clear_refs resets the process's peak resident size, so a later peak reading starts
// from now.
void resetPeak(pid_t pid)
{
    std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
    clear << "5";
}

namespace {

/** The parent of every process, read once from /proc. */
std::map<pid_t, pid_t> parents()
{
    // Only all-digit names under /proc are processes; one that ends while being read yields no ')'
    // and is skipped.
    std::map<pid_t, pid_t> parentOf;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may hold spaces; the fields after it are state, parent.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // Reading from after the last ')' keeps a name such as "(a) b)" from shifting the fields.
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent)
            parentOf[pid_t(std::stoi(name))] = parent;
    }
    return parentOf;
}

// Only the line starting "Pss:" matches; "Pss_Anon:" and the like fail the prefix. A process that
// has gone or is unreadable adds 0.
double pssMegabytes(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0)
            return std::strtod(line.c_str() + 4, nullptr) / 1024;
    }
    return 0;
}

} // namespace

double treePssMegabytes(pid_t pid)
{
    // One snapshot of all parents, so the tree is the process and its descendants as of that
    // instant.
    const std::map<pid_t, pid_t> parentOf = parents();
    std::vector<pid_t> tree { pid };
    // Breadth-first: tree grows while it is walked, hence an index rather than an iterator, which
    // push_back could invalidate.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [child, parent] : parentOf) {
            if (parent == tree[i])
                tree.push_back(child);
        }
    }
    double total = 0;
    for (const pid_t member : tree)
        total += pssMegabytes(member);
    return total;
}

// Polls every 1 ms and returns the time the condition was first seen true, so a measured time can
// run late by up to about a millisecond plus one check.
std::optional<Clock::time_point> waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition())
            return Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

// --- the X server ---------------------------------------------------------------------------------

namespace {

/** A display number whose lock file and socket nobody holds. */
int freeDisplayNumber()
{
    // Tries displays 91 to 199, taking the first with neither a lock file nor a socket.
    for (int number = 91; number < 200; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (::access(lock.c_str(), F_OK) != 0 && ::access(socket.c_str(), F_OK) != 0)
            return number;
    }
    throw std::runtime_error("no free X display number");
}

// Ignores every X error instead of letting Xlib's default handler end the program.
int quietErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

XSession::XSession(int width, int height)
    : m_width(width)
    , m_height(height)
{
    m_display = ":" + std::to_string(freeDisplayNumber());
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server is allocated here and freed in the destructor; display connections are then tried
    // every 50 ms, up to 200 times (10 s).
    m_server = new Process({ "Xvfb", m_display, "-screen", "0", screen, "-br", "-nolisten", "tcp" }, {});
    for (int i = 0; i < 200 && !m_x; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_x = XOpenDisplay(m_display.c_str());
    }
    if (!m_x)
        throw std::runtime_error("Xvfb did not start on " + m_display);
    int event = 0, error = 0, major = 0, minor = 0;
    // The clicks below are faked through XTest, so a server without it cannot be used.
    if (!XTestQueryExtension(m_x, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTest");
    // A window that goes away while it is looked at is no failure.
    XSetErrorHandler(quietErrors);
}

XSession::~XSession()
{
    // The connection is closed before the server's Process is destroyed, which terminates Xvfb.
    if (m_x)
        XCloseDisplay(m_x);
    delete m_server;
}

void XSession::click(int x, int y)
{
    // Moves the pointer on the current screen (-1), presses and releases button 1; XSync makes the
    // server handle the events before this returns.
    XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    XSync(m_x, False);
}

// True only if every probe, shifted by (dx, dy), is within tolerance on each of red, green and
// blue, e.g. tolerance 8 passes 0x0505f8 for 0x0000ff (off by 5, 5, 7).
bool XSession::shows(const std::vector<Probe>& probes, int dx, int dy, int tolerance)
{
    const Window root = DefaultRootWindow(m_x);
    for (const Probe& probe : probes) {
        XImage* image = XGetImage(m_x, root, probe.x + dx, probe.y + dy, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        for (const int shift : { 16, 8, 0 }) {
            const int got = int((pixel >> shift) & 0xff);
            const int want = int((probe.rgb >> shift) & 0xff);
            if (std::abs(got - want) > tolerance)
                return false;
        }
    }
    return true;
}

unsigned long XSession::colourAt(int x, int y)
{
    // A failed read returns 0, the same as black.
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

bool XSession::hasInk(int x, int y, int width, int height)
{
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool ink = false;
    for (int row = 0; row < height && !ink; ++row) {
        for (int column = 0; column < width && !ink; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            // A pixel is ink when its channels sum under 288 (average under 96): 0x404040 sums 192
            // and counts, 0x808080 sums 384 does not. The loops stop at the first ink.
            ink = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff) < 3UL * 96;
        }
    }
    XDestroyImage(image);
    return ink;
}

std::optional<Clock::time_point> XSession::waitFor(
    const std::vector<Probe>& probes, int dx, int dy, int tolerance, std::chrono::milliseconds timeout)
{
    // The same polling as waitUntil, with every probe checked each time.
    return waitUntil([&] { return shows(probes, dx, dy, tolerance); }, timeout);
}

std::optional<std::pair<int, int>> XSession::windowOrigin(const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const Window root = DefaultRootWindow(m_x);
    const Atom netName = XInternAtom(m_x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    while (Clock::now() < deadline) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // Only direct children of the root are looked at, and only viewable ones; their x and y
        // are therefore screen positions.
        XQueryTree(m_x, root, &rootReturn, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (!XGetWindowAttributes(m_x, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* name = nullptr;
            // Reads _NET_WM_NAME as UTF8_STRING, up to 1024 longs; a window without it, or of
            // another type, is passed over.
            if (XGetWindowProperty(
                    m_x, children[i], netName, 0, 1024, False, utf8, &type, &format, &items, &after, &name)
                    == Success
                && name) {
                const bool found = title == reinterpret_cast<const char*>(name);
                XFree(name);
                if (found) {
                    XFree(children);
                    return std::pair { attributes.x, attributes.y };
                }
            }
        }
        // The list is freed each pass and the search repeats every 50 ms until the deadline.
        if (children)
            XFree(children);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void XSession::saveScreen(const std::string& path)
{
    XImage* image
        = XGetImage(m_x, DefaultRootWindow(m_x), 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
    if (!image)
        return;
    std::ofstream out(path, std::ios::binary);
    // A binary PPM (P6): header of width, height and maximum 255, then three bytes per pixel, row
    // by row from the top; if the screen cannot be read nothing is written.
    out << "P6\n" << m_width << ' ' << m_height << "\n255\n";
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const char rgb[] = { char(pixel >> 16), char(pixel >> 8), char(pixel) };
            out.write(rgb, 3);
        }
    }
    XDestroyImage(image);
}

} // namespace latency
