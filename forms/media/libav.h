// SPDX-License-Identifier: MIT
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace forms {

/**
 * The few functions of the system's libavformat, libavcodec and libavutil
 * that the media check calls. The libraries, and the many they load in turn,
 * are opened at the first call of libAv(), not with the program: a viewer
 * that plays nothing never holds them.
 */
struct LibAv {
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_freep) freep = nullptr;
    decltype(&av_strdup) strdup = nullptr;
    decltype(&av_match_list) matchList = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_max_alloc) maxAlloc = nullptr;
    decltype(&avio_alloc_context) ioAllocContext = nullptr;
    decltype(&avio_context_free) ioContextFree = nullptr;
    decltype(&av_probe_input_buffer2) probeInputBuffer = nullptr;
    decltype(&avformat_alloc_context) formatAllocContext = nullptr;
    decltype(&avformat_free_context) formatFreeContext = nullptr;
    decltype(&avformat_open_input) formatOpenInput = nullptr;
    decltype(&avformat_find_stream_info) formatFindStreamInfo = nullptr;
    decltype(&avformat_close_input) formatCloseInput = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
};

/**
 * The functions, the libraries opened on the first call.
 * @throws RuntimeError 429 naming the library when one cannot be opened or
 * lacks a function; the next call tries again.
 */
const LibAv& libAv();

} // namespace forms
