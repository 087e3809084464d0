// SPDX-License-Identifier: MIT
#include "pictures/readers/packbits.h"

#include <cstring>

namespace forms::readers {

// Unpacks PackBits until exactly outBytes are written. A header n from 0 to 127 copies n + 1
// literal bytes, n from -1 to -127 repeats the next byte 1 - n times, and -128 is skipped. For
// example, 0xFE 0xAA gives n = -2 and three bytes of 0xAA. Fails if the input ends first or a run
// would overflow out. On success, consumed receives the input bytes used, which may be fewer than
// inBytes.
bool unpackBits(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes, qint64* consumed)
{
    qint64 i = 0;
    qint64 o = 0;
    while (o < outBytes) {
        if (i >= inBytes)
            return false;
        const int n = int(qint8(in[i++]));
        if (n >= 0) {
            const qint64 count = n + 1;
            if (i + count > inBytes || o + count > outBytes)
                return false;
            std::memcpy(out + o, in + i, size_t(count));
            i += count;
            o += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i >= inBytes || o + count > outBytes)
                return false;
            std::memset(out + o, in[i++], size_t(count));
            o += count;
        }
    }
    if (consumed)
        *consumed = i;
    return true;
}

// Unlike unpackBits, runs until the input is used up, for when the output length is not known
// beforehand; produced reports it, and capacity bounds it.
bool unpackAllBits(const uchar* in, qint64 inBytes, uchar* out, qint64 capacity, qint64& produced)
{
    qint64 i = 0;
    produced = 0;
    while (i < inBytes) {
        const int n = int(qint8(in[i++]));
        if (n >= 0) {
            const qint64 count = n + 1;
            if (i + count > inBytes || produced + count > capacity)
                return false;
            std::memcpy(out + produced, in + i, size_t(count));
            i += count;
            produced += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i >= inBytes || produced + count > capacity)
                return false;
            std::memset(out + produced, in[i++], size_t(count));
            produced += count;
        }
    }
    return true;
}

// The same scheme over 2-byte words. A literal n copies 2 * (n + 1) bytes, and a repeat copies the
// next word 1 - n times; for example, n = -3 writes that word four times, 8 bytes. Fails unless
// exactly outBytes fit.
bool unpackBitsWords(const uchar* in, qint64 inBytes, uchar* out, qint64 outBytes)
{
    qint64 i = 0;
    qint64 o = 0;
    while (o < outBytes) {
        if (i >= inBytes)
            return false;
        const int n = int(qint8(in[i++]));
        if (n >= 0) {
            const qint64 count = 2 * (n + 1);
            if (i + count > inBytes || o + count > outBytes)
                return false;
            std::memcpy(out + o, in + i, size_t(count));
            i += count;
            o += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i + 2 > inBytes || o + 2 * count > outBytes)
                return false;
            for (qint64 k = 0; k < count; ++k, o += 2) {
                out[o] = in[i];
                out[o + 1] = in[i + 1];
            }
            i += 2;
        }
    }
    return true;
}

} // namespace forms::readers
