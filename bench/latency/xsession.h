// SPDX-License-Identifier: MIT
// A private X server for the latency benchmark, the programs it starts there,
// and the two things a person does to them: click, and look at pixels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace latency {

using Clock = std::chrono::steady_clock;

/** The screen of every row's session. */
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
/** How long a row waits for anything to show before it fails. */
constexpr std::chrono::milliseconds kTimeout(60000);

/** Milliseconds from start to end. */
double millisecondsBetween(Clock::time_point start, Clock::time_point end);

/** A program started in the background; ended (SIGTERM, then SIGKILL) with the object. */
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
        const std::string& folder = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    /** Waits until it ends; false when it ended with a failure. */
    bool wait();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

/** A line of /proc/PID/status in megabytes (VmRSS, VmHWM), or -1. */
double statusMegabytes(pid_t pid, const char* field);

/** Lets VmHWM of a process start again from its present resident size. */
void resetPeak(pid_t pid);

/** The proportional set size of a process and all its descendants (its helper processes), in megabytes. */
double treePssMegabytes(pid_t pid);

/** Polls condition every millisecond until it holds (its time) or timeout passes (nothing). */
std::optional<Clock::time_point> waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

/** A colour at a point of the screen, with how far each channel may stray from it. */
struct Probe {
    int x = 0;
    int y = 0;
    unsigned long rgb = 0; ///< 0xRRGGBB
};

/** Xvfb on a free display number, with one screen of the given size, black. */
class XSession {
public:
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    /** DISPLAY for programs started on this server. */
    const std::string& display() const { return m_display; }
    /** Presses and releases the left button at (x, y) through XTest, and returns when the server has it. */
    void click(int x, int y);
    /** True when every probe's point shows its colour within tolerance on each channel. */
    bool shows(const std::vector<Probe>& probes, int dx, int dy, int tolerance);
    /** The colour at a point of the screen, 0xRRGGBB. */
    unsigned long colourAt(int x, int y);
    /** True when some pixel of the rectangle is dark, as text is on a light list. */
    bool hasInk(int x, int y, int width, int height);
    /** Polls shows() every millisecond until it holds (its time) or timeout passes (nothing). */
    std::optional<Clock::time_point> waitFor(
        const std::vector<Probe>& probes, int dx, int dy, int tolerance, std::chrono::milliseconds timeout);
    /** The top-left corner of the top-level window titled title, once it is mapped. */
    std::optional<std::pair<int, int>> windowOrigin(const std::string& title, std::chrono::milliseconds timeout);
    /** Saves the screen as a binary PPM (for looking at a failed run). */
    void saveScreen(const std::string& path);

private:
    std::string m_display;
    Process* m_server = nullptr;
    _XDisplay* m_x = nullptr;
    int m_width;
    int m_height;
};

} // namespace latency
