// SPDX-License-Identifier: MIT
#include "pictures/readers/packbits.h"

#include <cstring>

namespace forms::readers {

namespace {

struct Unpacked {
    bool ok = false;
    qint64 consumed = 0;
    qint64 produced = 0;
};

/**
 * The PackBits loop over items of unit bytes: a header n of 0 to 127 takes
 * n + 1 literal items, -1 to -127 repeats the next item 1 - n times, -128
 * does nothing. With toFill it stops once out holds capacity bytes (and
 * fails when the input runs out first); otherwise it uses all the input.
 */
Unpacked unpack(const uchar* in, qint64 inBytes, uchar* out, qint64 capacity, qint64 unit, bool toFill)
{
    qint64 i = 0;
    qint64 o = 0;
    while (toFill ? o < capacity : i < inBytes) {
        if (i >= inBytes)
            return {};
        const int stored = in[i++];
        const int n = stored < 128 ? stored : stored - 256; // a signed count
        if (n >= 0) {
            const qint64 count = unit * (n + 1);
            if (i + count > inBytes || o + count > capacity)
                return {};
            std::memcpy(out + o, in + i, size_t(count));
            i += count;
            o += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i + unit > inBytes || o + unit * count > capacity)
                return {};
            if (unit == 1) {
                std::memset(out + o, in[i], size_t(count));
                o += count;
            } else {
                for (qint64 k = 0; k < count; ++k, o += unit)
                    std::memcpy(out + o, in + i, size_t(unit));
            }
            i += unit;
        }
    }
    return { true, i, o };
}

} // namespace

bool unpackBits(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes, qint64* consumed)
{
    const Unpacked result = unpack(in, inBytes, out, outBytes, 1, true);
    if (result.ok && consumed)
        *consumed = result.consumed;
    return result.ok;
}

bool unpackAllBits(const uchar* in, qint64 inBytes, uchar* out, qint64 capacity, qint64& produced)
{
    const Unpacked result = unpack(in, inBytes, out, capacity, 1, false);
    produced = result.produced;
    return result.ok;
}

bool unpackBitsWords(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes)
{
    return unpack(in, inBytes, out, outBytes, 2, true).ok;
}

} // namespace forms::readers
