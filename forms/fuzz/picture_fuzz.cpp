// SPDX-License-Identifier: MIT
// One libFuzzer target per picture reader of our own: the reader named by
// ORBALUX_PICTURE_READER gets every input whole, with a budget and a screen
// region small enough that the fuzzer's memory limit (scripts/fuzz.sh) is
// reached only by a reader that allocates beyond them: a picture bomb. Any outcome is fine;
// a crash, a sanitizer report, a hang or a leak is not.
#include <cstddef>
#include <cstdint>

#include "pictures/readers/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 kBudget = qint64(64) << 20;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const forms::readers::Limits limits { kBudget, QSize(1920, 1080) };
    const forms::readers::Result result = forms::readers::ORBALUX_PICTURE_READER(bytes, limits);
    if (result.outcome == forms::readers::Outcome::Decoded && result.image.isNull())
        __builtin_trap(); // a decoded picture always has pixels
    return 0;
}
