// SPDX-License-Identifier: MIT
// The pieces of a PSD or PSB file that both its composite image and its
// layers are made of: the header's colour mode and depth, channel rows
// (raw, PackBits or ZIP, with or without prediction) and their conversion
// to colours.
#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QRgb>

#include "pictures/readers/bytes.h"

namespace forms::readers::psd {

enum ColourMode : uint32_t {
    Bitmap = 0,
    Greyscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

struct Header {
    bool big = false; // PSB
    uint32_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t mode = 0;
};

/** Colour channels of a mode, before any alpha channel. */
uint32_t colourChannels(const Header& h);

/** Reads a section length: 4 bytes, or 8 in a PSB where `wide`. */
bool sectionLength(Cursor& cursor, bool wide, uint64_t& length);

/** Whether a tagged block's length takes 8 bytes in a PSB. */
bool isWideKey(uint32_t key);

/** A tagged block of a layer section: its key and its bytes, cut to what the section holds. */
struct TaggedBlock {
    uint32_t key = 0;
    QByteArrayView bytes;
    bool whole = false; ///< the section holds every byte the block's length says
};

/**
 * Walks the tagged blocks at the cursor ("8BIM" or "8B64", a key, a length
 * of 4 bytes or, for some keys in a PSB, 8, then the bytes) while `visit`
 * returns true; stops at a block without a signature or a length.
 */
void walkTaggedBlocks(Cursor& cursor, bool big, const std::function<bool(const TaggedBlock&)>& visit);

/** A sample as a fraction of its depth's full scale; 32-bit floats clipped to 0–1. */
double unit(const uchar* row, uint32_t depth, qsizetype x);

enum Compression : uint32_t {
    Raw = 0,
    PackBits = 1,
    Zip = 2,
    ZipPredicted = 3,
};

/** Where each row of each channel lies: in place when raw, PackBits rows unpacked on demand, ZIP inflated. */
struct RowIndex {
    const uchar* bytes = nullptr; ///< the file
    qint64 rowBytes = 0;
    qint64 width = 0; ///< in samples, for prediction
    uint32_t depth = 8;
    qint64 height = 0;
    uint32_t compression = Raw;
    qint64 rawStart = 0;
    QList<qint64> start;
    QList<qint64> length;
    QByteArray inflated;

    /** Row y of channel c, unpacked into scratch when needed; null when the data is corrupt. */
    const uchar* row(uint32_t c, qint64 y, uchar* scratch) const;
};

/**
 * Indexes `rows` rows at the cursor (its compression first, then the rows),
 * of which the first `used` must be there: trailing channels may be cut.
 * ZIP data is inflated whole, when it is not larger than `limit`.
 */
bool indexRows(Cursor& cursor, bool big, qint64 rows, qint64 used, qint64 limit, RowIndex& index);

/** How the channels of one row become colours: the mode, depth, colour channels and alpha. */
struct RowFormat {
    uint32_t mode = Rgb;
    uint32_t depth = 8;
    uint32_t colours = 3;
    bool alpha = false;
    const QList<QRgb>* palette = nullptr;
};

/** One row of channels (colours, then alpha) into colours. */
void convertRow(const RowFormat& f, const uchar* const* ch, QRgb* out, int width);

} // namespace forms::readers::psd
