// SPDX-License-Identifier: MIT
#include "media/mediaprobe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include <QByteArrayView>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "media/libav.h"
#include "media/midifile.h"

namespace forms {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kIoBufferSize = 64 * 1024;
/** Enough for the headers of every container the player offers and for their first packets. */
constexpr int64_t kProbeBytes = int64_t { 8 } * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 5 * int64_t { AV_TIME_BASE };
constexpr auto kTimeLimit = std::chrono::seconds(5);
/** Packets of other streams (subtitles, data) that may come before the first playable one. */
constexpr int kPacketsToTry = 1000;
constexpr qint64 kMidiSignatureBytes = 12;
/** Far above any song; the check and the playback engine hold the whole file in memory. */
constexpr qint64 kMidiMaxBytes = qint64 { 64 } * 1024 * 1024;
/**
 * The largest block the check lets libavformat take: some of its readers
 * allocate what a header declares before reading it (a RIFF INFO tag of 4
 * GB in a file of 100 bytes). Every real header, index and first frame fits
 * in the file's own size many times over, or in the floor for small files.
 */
constexpr int64_t kBlockFloor = int64_t { 32 } * 1024 * 1024;
constexpr int64_t kBlocksPerFileByte = 16;
/** libavutil's own limit, restored after the check. */
constexpr int64_t kLibraryBlockLimit = INT_MAX;

/**
 * Containers that hold their media in the file itself. Playlists, manifests
 * and session descriptions (HLS, DASH, SDP, RTSP) make the reader fetch the
 * addresses written in them or listen on the network, and image sequences
 * and concatenations read other files: none of those is listed.
 */
constexpr const char* kLocalFormats
    = "wav,aiff,mp3,mpeg,mpegts,mpegvideo,avi,mov,asf,rm,au,voc,ivf,flac,ogg,matroska,aac,ac3";
constexpr const char* kLocalProtocols = "file";

/** The opened file as libavformat reads it: our own offset on the descriptor. */
struct FileSource {
    const OpenFile* file = nullptr;
    int64_t offset = 0;
    int error = 0; ///< errno of a failed read
};

int readSource(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<FileSource*>(opaque);
    const qint64 got = source->file->readAt(reinterpret_cast<char*>(buffer), size, source->offset);
    if (got < 0) {
        source->error = errno;
        return AVERROR(source->error);
    }
    if (got == 0)
        return AVERROR_EOF;
    source->offset += got;
    return static_cast<int>(got);
}

int64_t seekSource(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<FileSource*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return source->file->size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += source->offset;
        break;
    case SEEK_END:
        offset += source->file->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    source->offset = offset;
    return offset;
}

/** Everything is read through the checked file's own context; a reader that wants to open more gets nothing. */
int refuseOpen(
    AVFormatContext* /*context*/, AVIOContext** /*io*/, const char* /*url*/, int /*flags*/, AVDictionary** /*options*/)
{
    return AVERROR(EPERM);
}

int pastDeadline(void* opaque)
{
    return SteadyClock::now() > *static_cast<const SteadyClock::time_point*>(opaque) ? 1 : 0;
}

struct IoContextFree {
    void operator()(AVIOContext* io) const
    {
        libAv().freep(&io->buffer);
        libAv().ioContextFree(&io);
    }
};
using IoContext = std::unique_ptr<AVIOContext, IoContextFree>;

struct FormatContextClose {
    void operator()(AVFormatContext* context) const { libAv().formatCloseInput(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextClose>;

struct PacketFree {
    void operator()(AVPacket* packet) const { libAv().packetFree(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

/** A failed read is the file's fault, as the file layer reports it; anything else means no playable media. */
[[noreturn]] void raiseFailure(const FileSource& source, const QString& path)
{
    if (source.error != 0)
        raiseForErrno(source.error, path);
    throw RuntimeError(InvalidFileFormat, path);
}

IoContext openSource(FileSource& source)
{
    const LibAv& av = libAv();
    auto* buffer = static_cast<unsigned char*>(av.malloc(kIoBufferSize));
    if (!buffer)
        throw RuntimeError(OutOfMemory);
    AVIOContext* io = av.ioAllocContext(buffer, kIoBufferSize, 0, &source, readSource, nullptr, seekSource);
    if (!io) {
        av.free(buffer);
        throw RuntimeError(OutOfMemory);
    }
    return IoContext(io);
}

/** A listed container, or a single picture: the picture readers ("png_pipe" and the like) read one stream only. */
bool isLocalFormat(const AVInputFormat* format)
{
    if (!format)
        return false;
    return libAv().matchList(format->name, kLocalFormats, ',') > 0 || QByteArrayView(format->name).endsWith("_pipe");
}

/** The limits of time and of what may be opened, on a context about to read the checked file. */
void limitContext(
    AVFormatContext* context, AVIOContext* io, const AVInputFormat* format, SteadyClock::time_point* deadline)
{
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = kProbeBytes;
    context->max_analyze_duration = kAnalyzeMicroseconds;
    context->interrupt_callback.callback = pastDeadline;
    context->interrupt_callback.opaque = deadline;
    context->io_open = refuseOpen;
    context->format_whitelist = libAv().strdup(format->name);
    context->protocol_whitelist = libAv().strdup(kLocalProtocols);
}

/**
 * Opens the container, refusing a format recognised only with a low score
 * (random bytes may hold what looks like a frame header of a headerless
 * format, which is no reason to call them media) and any format that is not
 * a local container.
 */
FormatContext openContainer(
    AVIOContext* io, const QByteArray& name, SteadyClock::time_point* deadline, FileSource& source, const QString& path)
{
    const LibAv& av = libAv();
    const AVInputFormat* format = nullptr;
    const int score = av.probeInputBuffer(io, &format, name.constData(), nullptr, 0, 0);
    if (score <= AVPROBE_SCORE_RETRY || !isLocalFormat(format))
        raiseFailure(source, path);
    AVFormatContext* context = av.formatAllocContext();
    if (!context)
        throw RuntimeError(OutOfMemory);
    limitContext(context, io, format, deadline);
    if (!context->format_whitelist || !context->protocol_whitelist) {
        av.formatFreeContext(context);
        throw RuntimeError(OutOfMemory);
    }
    // On failure avformat_open_input frees the context itself.
    if (av.formatOpenInput(&context, name.constData(), format, nullptr) < 0)
        raiseFailure(source, path);
    FormatContext opened(context);
    if (av.formatFindStreamInfo(context, nullptr) < 0)
        raiseFailure(source, path);
    return opened;
}

bool isMovingPicture(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
        && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

/** Audio or a moving picture with a decoder; a song's cover picture is neither. */
bool isPlayable(const AVStream* stream)
{
    return (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO || isMovingPicture(stream))
        && libAv().findDecoder(stream->codecpar->codec_id) != nullptr;
}

/** A header may promise streams that never got any data; one packet of a playable stream settles it. */
bool hasPlayableData(AVFormatContext* context, const std::vector<bool>& playable)
{
    const LibAv& av = libAv();
    Packet packet(av.packetAlloc());
    if (!packet)
        throw RuntimeError(OutOfMemory);
    for (int tried = 0; tried < kPacketsToTry; ++tried) {
        if (av.readFrame(context, packet.get()) < 0)
            return false;
        const bool found = packet->size > 0 && playable[static_cast<size_t>(packet->stream_index)];
        av.packetUnref(packet.get());
        if (found)
            return true;
    }
    return false;
}

/**
 * Holds libavutil's largest block to what the checked file can need while
 * the check runs. The limit is the library's, for the whole process; only
 * the window's thread checks files, and a playing decoder takes its frames
 * from the playback engine's own buffers.
 */
class BlockLimit {
public:
    explicit BlockLimit(int64_t fileSize)
    {
        const int64_t wanted = std::min(fileSize, kLibraryBlockLimit) * kBlocksPerFileByte;
        libAv().maxAlloc(static_cast<size_t>(std::clamp(wanted, kBlockFloor, kLibraryBlockLimit)));
    }
    ~BlockLimit() { libAv().maxAlloc(static_cast<size_t>(kLibraryBlockLimit)); }
    BlockLimit(const BlockLimit&) = delete;
    BlockLimit& operator=(const BlockLimit&) = delete;
};

MediaInfo probeContainer(OpenFile& file, const QString& path)
{
    const BlockLimit limit(file.size());
    FileSource source { &file, 0, 0 };
    SteadyClock::time_point deadline = SteadyClock::now() + kTimeLimit;
    const IoContext io = openSource(source);
    const FormatContext context = openContainer(io.get(), encodeName(path), &deadline, source, path);

    MediaInfo info;
    std::vector<bool> playable(context->nb_streams);
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream* stream = context->streams[index];
        playable[index] = isPlayable(stream);
        if (!playable[index])
            continue;
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        info.hasAudio = info.hasAudio || !video;
        info.hasVideo = info.hasVideo || video;
    }
    // A read that failed fails the check even where the reader made do without the bytes.
    if ((!info.hasAudio && !info.hasVideo) || !hasPlayableData(context.get(), playable) || source.error != 0)
        raiseFailure(source, path);
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        info.durationMs = context->duration / (AV_TIME_BASE / 1000);
    return info;
}

} // namespace

MediaInfo probeMedia(OpenFile& file, const QString& path)
{
    if (file.size() == 0)
        throw RuntimeError(InvalidFileFormat, path);
    // libavformat has no MIDI reader; the playback engine synthesises MIDI itself.
    if (startsLikeMidi(file.readAll(kMidiSignatureBytes))) {
        if (file.size() > kMidiMaxBytes || !isValidMidi(file.readAll(file.size())))
            throw RuntimeError(InvalidFileFormat, path);
        MediaInfo midi;
        midi.hasAudio = true;
        return midi;
    }
    return probeContainer(file, path);
}

} // namespace forms
