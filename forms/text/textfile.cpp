// SPDX-License-Identifier: MIT
#include "text/textfile.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "files/posixfiles.h"

namespace forms {

TextFile::TextFile(const QString& path)
    : m_path(path)
    , m_file(std::make_unique<OpenFile>(path))
    , m_size(m_file->size())
{
}

TextFile::~TextFile() = default;

qsizetype TextFile::readInto(qint64 offset, char* buffer, qsizetype size) const
{
    size = static_cast<qsizetype>(std::clamp<qint64>(m_size - offset, 0, size));
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::pread(
            m_file->descriptor(), buffer + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

QByteArray TextFile::read(qint64 offset, qint64 length) const
{
    length = std::clamp<qint64>(m_size - offset, 0, length);
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    bytes.truncate(readInto(offset, bytes.data(), bytes.size()));
    return bytes;
}

QByteArray TextFile::readAll(qint64 maxBytes) const
{
    return m_file->readAll(std::min(maxBytes, m_size));
}

void TextFile::detectEncoding()
{
    if (m_size <= wholeTestLimit) {
        m_encoding = detectTextEncoding(readAll(m_size));
        return;
    }
    // Evenly spread samples, the first at the start (where a mark is) and the last at the end.
    std::vector<QByteArray> samples;
    samples.reserve(sampleCount);
    const qint64 step = (m_size - sampleBytes) / (sampleCount - 1);
    for (int i = 0; i < sampleCount; ++i)
        samples.push_back(read(i * step, sampleBytes));
    m_encoding = detectTextEncoding(std::vector<QByteArrayView>(samples.begin(), samples.end()));
}

} // namespace forms
