// SPDX-License-Identifier: MIT
#include "pictures/jpegreader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes.
#include <jerror.h>

#include "pictures/colourconversion.h"
#include "pictures/readers/upright.h"
#include "pictures/region.h"

namespace forms {

namespace {

struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

/** Damaged data is decoded as far as it goes, as the generic reader does; the warnings stay quiet. */
void ignoreMessage(j_common_ptr /*info*/, int /*level*/)
{
}

// --- the file, read through a small buffer --------------------------------------------------------

constexpr std::size_t kSourceBuffer = std::size_t(64) * 1024;

struct FileSource {
    jpeg_source_mgr manager; // first, so that libjpeg's pointer to it is one to the whole
    const ByteSource* file;
    qint64 offset;
    JOCTET buffer[kSourceBuffer];
};

FileSource& sourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<FileSource*>(info->src);
}

void startSource(j_decompress_ptr /*info*/)
{
}

boolean fillSource(j_decompress_ptr info)
{
    FileSource& source = sourceOf(info);
    const qint64 got
        = source.file->readAt(reinterpret_cast<char*>(source.buffer), qint64(kSourceBuffer), source.offset);
    const auto common = reinterpret_cast<j_common_ptr>(info);
    if (got < 0) {
        info->err->msg_code = JERR_FILE_READ;
        info->err->error_exit(common);
    }
    if (got == 0) {
        // The file ends early: an end marker lets what was read decode, as with the data in memory.
        info->err->msg_code = JWRN_JPEG_EOF;
        info->err->emit_message(common, -1);
        static const JOCTET end[] = { 0xFF, JPEG_EOI };
        info->src->next_input_byte = end;
        info->src->bytes_in_buffer = sizeof end;
        return TRUE;
    }
    source.offset += got;
    info->src->next_input_byte = source.buffer;
    info->src->bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& manager = *info->src;
    if (std::size_t(count) <= manager.bytes_in_buffer) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= std::size_t(count);
        return;
    }
    // Skipped data past the buffer is never read.
    sourceOf(info).offset += qint64(count) - qint64(manager.bytes_in_buffer);
    manager.bytes_in_buffer = 0;
}

void endSource(j_decompress_ptr /*info*/)
{
}

void useFile(jpeg_decompress_struct& info, FileSource& source, const ByteSource& file)
{
    source.file = &file;
    source.offset = 0;
    source.manager.init_source = startSource;
    source.manager.fill_input_buffer = fillSource;
    source.manager.skip_input_data = skipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = endSource;
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
    info.src = &source.manager;
}

// --- decoding ---------------------------------------------------------------------------------------

/**
 * The decoder's buffer of every coefficient of the picture, which a file
 * of several scans (progressive) needs before the first row comes out.
 */
qint64 coefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)))
        return 0;
    qint64 bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        const auto roundUp = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor)
            * roundUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

/**
 * Reads the rows of region into image: the rows above it are
 * entropy-decoded and skipped, the decoder stops after its last row.
 */
void readKeptRows(jpeg_decompress_struct& info, const QRect& region, JDIMENSION croppedLeft, QImage& image)
{
    const std::size_t shift = std::size_t(JDIMENSION(region.x()) - croppedLeft) * 4;
    const std::size_t rowBytes = std::size_t(region.width()) * 4;
    const bool direct = shift == 0 && info.output_width == JDIMENSION(region.width());
    JSAMPARRAY scratch = direct
        ? nullptr
        : (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 16);
    if (region.y() > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(region.y()));
    const auto end = JDIMENSION(region.y() + region.height());
    unsigned char* const pixels = image.bits();
    const auto stride = std::size_t(image.bytesPerLine());
    while (info.output_scanline < end) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, end - first);
        JSAMPROW rows[16];
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = direct ? pixels + stride * (first - JDIMENSION(region.y()) + i) : scratch[i];
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, count);
        for (JDIMENSION i = 0; !direct && i < got; ++i)
            std::memcpy(pixels + stride * (first - JDIMENSION(region.y()) + i), scratch[i] + shift, rowBytes);
    }
}

/**
 * Decodes every row below the kept ones without keeping it: they are
 * entropy-decoded and skipped, and the last row is read so that none is
 * left unchecked. The kept pixels are not touched.
 */
void readRowsBelow(jpeg_decompress_struct& info)
{
    if (info.output_scanline + 1 < info.output_height)
        jpeg_skip_scanlines(&info, info.output_height - 1 - info.output_scanline);
    if (info.output_scanline < info.output_height) {
        JSAMPARRAY last
            = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
        jpeg_read_scanlines(&info, last, 1);
    }
}

/** Work on the kept pixels that runs on a thread of its own while the decoder reads the rows below them. */
class WorkBeside {
public:
    WorkBeside() = default;
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;
    ~WorkBeside() { wait(); }

    /** Starts work on its thread, or does it here when no thread can be had. */
    void start(const std::function<void()>& work)
    {
        const auto caught = [this, work] {
            try {
                work();
            } catch (...) {
                m_failure = std::current_exception();
            }
        };
        try {
            m_thread = std::thread(caught);
        } catch (const std::system_error&) {
            caught();
        }
    }

    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    /** Throws what the work threw, once it has ended (an exception cannot leave its thread). */
    void rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::thread m_thread;
    std::exception_ptr m_failure;
};

using readers::Outcome;

/**
 * Blocks that arithmetic coding can pack into one byte at best: each block
 * takes at least two decisions (its DC difference and its end of block), and
 * the most probable decision of the coder costs no less than about 1/23000
 * of a bit, so some 90000 blocks a byte; half that bound leaves a margin.
 */
constexpr qint64 kArithmeticBlocksPerByte = qint64(1) << 17;

/**
 * True when the file is far too short for the blocks its header declares.
 * Huffman coding spends at least one bit on each block's DC value, so the
 * component with the fewest blocks alone needs a bit per block; arithmetic
 * coding has a bound of its own over every block. A file below that is cut
 * or forged, and decoding it would only allocate and fill a grey picture.
 */
bool tooShortForItsBlocks(const jpeg_decompress_struct& info, qint64 fileBytes)
{
    if (info.num_components <= 0)
        return false;
    qint64 fewestBlocks = -1;
    qint64 allBlocks = 0;
    for (int index = 0; index < info.num_components; ++index) {
        const jpeg_component_info& component = info.comp_info[index];
        const qint64 blocks = qint64(component.width_in_blocks) * component.height_in_blocks;
        fewestBlocks = fewestBlocks < 0 ? blocks : std::min(fewestBlocks, blocks);
        allBlocks += blocks;
    }
    if (info.arith_code)
        return fileBytes < allBlocks / kArithmeticBlocksPerByte;
    return fileBytes < fewestBlocks / 8;
}

/** The ICC profile of the APP2 markers, in their sequence order; empty without one or when they are broken. */
QByteArray embeddedProfile(jpeg_decompress_struct& info)
{
    JOCTET* bytes = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(&info, &bytes, &length))
        return {};
    QByteArray profile(reinterpret_cast<const char*>(bytes), qsizetype(length));
    std::free(bytes);
    return profile;
}

/** What the decode found beside the pixels. */
struct Found {
    QSize stored;
    QByteArray profile;
    bool cmyk = false; ///< the pixels are still CMYK
};

/**
 * The libjpeg part, apart from any C++ object with a destructor: a failure
 * jumps back here and must skip nothing that needs cleaning up.
 */
Outcome decode(jpeg_decompress_struct& info, ErrorTrap& trap, FileSource& source, const ByteSource& file,
    const JpegRequest& request, const PixelsFor& pixelsFor, QImage& image, Found& found, WorkBeside& beside)
{
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leaveDecode;
    trap.manager.emit_message = ignoreMessage;
    jpeg_create_decompress(&info);
    if (setjmp(trap.jump))
        return Outcome::Malformed;
    useFile(info, source, file);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff); // where the colour profile is
    jpeg_read_header(&info, TRUE);
    if (tooShortForItsBlocks(info, file.size))
        return Outcome::Malformed;
    const QSize stored(int(info.image_width), int(info.image_height));
    found.stored = stored;
    if (request.expected.isValid() && stored != request.expected)
        return Outcome::NotThisFormat;
    const QSize kept = keptSize(uprightSize(stored, request.turn), request.region);
    const QRect region = storedRegion(stored, request.turn, kept);
    if (qint64(region.width()) * region.height() * 4 + coefficientBytes(info) > request.budget)
        return Outcome::TooLarge;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    found.profile = embeddedProfile(info);
    found.cmyk = cmyk && request.keepCmyk && colour::isCmykProfile(found.profile);
    // Qt's RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on this little-endian machine.
    info.out_color_space = cmyk ? JCS_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    image = pixelsFor(region.size(), QImage::Format_RGB32);
    if (image.isNull())
        return Outcome::TooLarge;
    jpeg_start_decompress(&info);
    // A crop's edge columns are upsampled from the crop alone and come out unlike the whole
    // picture's: one block column more on either side keeps them out of the region.
    const int margin = info.max_h_samp_factor * DCTSIZE;
    JDIMENSION left = JDIMENSION(std::max(0, region.x() - margin));
    JDIMENSION width = std::min(info.output_width, JDIMENSION(region.x() + region.width() + margin)) - left;
    if (width < info.output_width)
        jpeg_crop_scanline(&info, &left, &width);
    readKeptRows(info, region, left, image);
    if (cmyk && !found.cmyk)
        invertedCmykToRgb(image);
    // Nothing below touches the kept pixels until the work beside is waited for.
    if (request.besideRowsBelow && info.output_scanline < info.output_height)
        beside.start([&request, &image, &found] { request.besideRowsBelow(image, found.profile, found.cmyk); });
    readRowsBelow(info);
    jpeg_finish_decompress(&info);
    return Outcome::Decoded;
}

} // namespace

void invertedCmykToRgb(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* in = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(in);
        for (int x = 0; x < image.width(); ++x, in += 4) {
            const int k = in[3];
            out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
        }
    }
}

readers::Result readJpeg(const ByteSource& file, const JpegRequest& request, const PixelsFor& pixelsFor)
{
    // The trap and the source live as long as the decompressor, which keeps pointers to them until destroyed.
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    auto source = std::make_unique<FileSource>();
    QImage image;
    Found found;
    WorkBeside beside; // after the image: should anything throw, the work ends before its pixels go
    const Outcome outcome = decode(info, trap, *source, file, request, pixelsFor, image, found, beside);
    beside.wait();
    jpeg_destroy_decompress(&info);
    beside.rethrow();
    if (outcome != Outcome::Decoded)
        return { outcome, {} };
    readers::Result result { Outcome::Decoded, readers::upright(std::move(image), request.turn),
        uprightSize(found.stored, request.turn) };
    result.profile = std::move(found.profile);
    result.cmyk = found.cmyk;
    return result;
}

} // namespace forms
