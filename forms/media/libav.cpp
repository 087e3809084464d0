// SPDX-License-Identifier: MIT
#include "media/libav.h"

#include <dlfcn.h>

#include <QString>

#include "errors/runtimeerror.h"

namespace forms {

namespace {

// The versions the program was built against: another major version lays its structures out differently.
constexpr const char* kAvUtil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvFormat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

/** An opened library; never closed, as the functions taken from it stay in use. */
class Library {
public:
    explicit Library(const char* soname)
        : m_soname(soname)
        , m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            throw RuntimeError(CannotCreateComponent, QString::fromLocal8Bit(soname));
    }

    template <typename Function> void take(Function& function, const char* name) const
    {
        function = reinterpret_cast<Function>(::dlsym(m_handle, name));
        if (!function)
            throw RuntimeError(CannotCreateComponent, QStringLiteral("%1: %2").arg(m_soname, name));
    }

private:
    const char* m_soname;
    void* m_handle;
};

LibAv load()
{
    const Library util(kAvUtil);
    const Library codec(kAvCodec);
    const Library format(kAvFormat);
    LibAv av;
    util.take(av.malloc, "av_malloc");
    util.take(av.free, "av_free");
    util.take(av.freep, "av_freep");
    util.take(av.strdup, "av_strdup");
    util.take(av.matchList, "av_match_list");
    util.take(av.logSetLevel, "av_log_set_level");
    util.take(av.maxAlloc, "av_max_alloc");
    format.take(av.ioAllocContext, "avio_alloc_context");
    format.take(av.ioContextFree, "avio_context_free");
    format.take(av.probeInputBuffer, "av_probe_input_buffer2");
    format.take(av.formatAllocContext, "avformat_alloc_context");
    format.take(av.formatFreeContext, "avformat_free_context");
    format.take(av.formatOpenInput, "avformat_open_input");
    format.take(av.formatFindStreamInfo, "avformat_find_stream_info");
    format.take(av.formatCloseInput, "avformat_close_input");
    format.take(av.readFrame, "av_read_frame");
    codec.take(av.findDecoder, "avcodec_find_decoder");
    codec.take(av.packetAlloc, "av_packet_alloc");
    codec.take(av.packetUnref, "av_packet_unref");
    codec.take(av.packetFree, "av_packet_free");
    // A file that is not media is an expected answer of the check, not something to report on stderr.
    av.logSetLevel(AV_LOG_FATAL);
    return av;
}

} // namespace

const LibAv& libAv()
{
    // A load that failed leaves nothing behind: the next call tries again.
    static const LibAv av = load();
    return av;
}

} // namespace forms
