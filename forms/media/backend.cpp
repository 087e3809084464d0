// SPDX-License-Identifier: MIT
#include "media/backend.h"

#include <dlfcn.h>

#include <mutex>
#include <thread>

#include <QByteArray>

namespace forms {

namespace {

/**
 * Elements of the playback engine it must never choose. The engine's own AIFF
 * reader locks up for good when a seek (also the one that stopping or changing
 * the file makes) meets it waiting for data that this thread feeds; libav's
 * AIFF reader, ranked below it, has no such lock. The readers of playlists,
 * streaming manifests and session descriptions fetch the addresses written in
 * a file or listen on the network, and the network sources would do the
 * fetching.
 */
constexpr const char* kSetAside[] = {
    "aiffparse",
    "hlsdemux",
    "hlsdemux2",
    "dashdemux",
    "dashdemux2",
    "mssdemux",
    "mssdemux2",
    "sdpdemux",
    "avdemux_hls",
    "avdemux_dash",
    "avdemux_sdp",
    "avdemux_rtsp",
    "avdemux_rtp",
    "rtspsrc",
    "souphttpsrc",
    "curlhttpsrc",
    "neonhttpsrc",
    "giosrc",
    "rtmpsrc",
    "rtmp2src",
    "srtsrc",
    "ristsrc",
    "udpsrc",
    "tcpclientsrc",
};

/** The library the multimedia backend plays through; its major version is its ABI. */
constexpr const char* kFramework = "libgstreamer-1.0.so.0";

/** Starts the framework; the backend's own start later finds it started (the start is guarded by a lock). */
void startFramework()
{
    // Never closed: the backend uses the same library for the rest of the process.
    void* library = ::dlopen(kFramework, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return; // the backend will report what is missing when a file is played
    using InitCheck = int (*)(int*, char***, void**);
    if (const auto initCheck = reinterpret_cast<InitCheck>(::dlsym(library, "gst_init_check")))
        initCheck(nullptr, nullptr, nullptr);
}

/** The preparing thread, joined when the process ends so that it never runs into the exit's destructors. */
struct Preparation {
    std::once_flag started;
    std::jthread thread;
    std::mutex joining;

    void join()
    {
        const std::lock_guard lock(joining);
        if (thread.joinable())
            thread.join();
    }
    ~Preparation() { join(); }
};

Preparation& preparation()
{
    static Preparation instance;
    return instance;
}

} // namespace

void setAsideUnsafeMediaElements()
{
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    for (const char* element : kSetAside) {
        if (ranks.contains(QByteArray(element) + ':'))
            continue;
        if (!ranks.isEmpty())
            ranks += ',';
        ranks += QByteArray(element) + ":NONE";
    }
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
}

void prepareMediaBackend()
{
    Preparation& state = preparation();
    std::call_once(state.started, [&state] { state.thread = std::jthread(startFramework); });
}

void waitForMediaBackend()
{
    preparation().join();
}

} // namespace forms
