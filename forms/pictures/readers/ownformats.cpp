// SPDX-License-Identifier: MIT
#include "pictures/readers/ownformats.h"

#include <sys/mman.h>

#include "errors/runtimeerror.h"
#include "pictures/readers/readers.h"

namespace forms::readers {

namespace {

/** The whole file, mapped read-only: no copy of it on the heap. */
class MappedFile {
public:
    MappedFile(int descriptor, qint64 size)
    {
        if (size <= 0 || size > qint64(std::numeric_limits<qsizetype>::max()))
            return;
        void* address = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address == MAP_FAILED)
            return;
        m_address = address;
        m_size = size;
    }
    ~MappedFile()
    {
        if (m_address)
            ::munmap(m_address, size_t(m_size));
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isNull() const { return !m_address; }
    QByteArrayView bytes() const { return { static_cast<const char*>(m_address), qsizetype(m_size) }; }

private:
    void* m_address = nullptr;
    qint64 m_size = 0;
};

} // namespace

std::optional<QImage> decodeOwnFormat(QFile& device, qint64 budget, const QString& path)
{
    const qint64 size = device.size();
    if (!claimedByContent(device.peek(kHeadBytes), size))
        return std::nullopt;
    MappedFile mapped(device.handle(), size);
    QByteArray copy;
    QByteArrayView bytes = mapped.bytes();
    if (mapped.isNull()) {
        if (size > budget)
            throw RuntimeError(OutOfMemory, path);
        copy = device.readAll();
        bytes = copy;
    }
    Result result = readByContent(bytes, budget);
    switch (result.outcome) {
    case Outcome::Decoded:
        return std::move(result.image);
    case Outcome::TooLarge:
        throw RuntimeError(OutOfMemory, path);
    case Outcome::Malformed:
        throw RuntimeError(InvalidPicture, path);
    case Outcome::NotThisFormat:
        break;
    }
    return std::nullopt;
}

} // namespace forms::readers
