// SPDX-License-Identifier: MIT
// Two properties of the settings file's format, from any bytes:
// a file that parses reads the same after being written back, and any
// section, key and value (UTF-16 thirds of the input, lone surrogates
// included) come back exactly after a write and a read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "settings/storeformat.h"

namespace {

void checkRewriteKeepsAParsedFile(const QByteArray& bytes)
{
    const std::optional<forms::Store> store = forms::parseStore(bytes);
    if (!store)
        return;
    const std::optional<forms::Store> again = forms::parseStore(forms::serialiseStore(*store));
    if (!again || *again != *store)
        std::abort();
}

void checkAnyTextRoundTrips(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const qsizetype third = text.size() / 3;
    const forms::Store store { { text.left(third), { { text.mid(third, third), text.mid(2 * third) } } } };
    const std::optional<forms::Store> read = forms::parseStore(forms::serialiseStore(store));
    if (!read || *read != store)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkRewriteKeepsAParsedFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    checkAnyTextRoundTrips(data, size);
    return 0;
}
