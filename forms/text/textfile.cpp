// SPDX-License-Identifier: MIT
#include "text/textfile.h"

#include <cerrno>

#include <algorithm>
#include <vector>

#include "files/posixfiles.h"

namespace forms {

TextFile::TextFile(const QString& path)
    : m_path(path)
    , m_file(std::make_unique<OpenFile>(path))
{
}

TextFile::~TextFile() = default;

qint64 TextFile::size() const
{
    return m_file->size();
}

bool TextFile::updateSize() const
{
    const qint64 before = m_file->size();
    // The size is compared before and after looking again.
    return m_file->updateSize() != before;
}

qsizetype TextFile::readInto(qint64 offset, char* buffer, qsizetype size) const
{
    // The size is clamped to what lies between offset and the known size: with size 100, offset 90
    // and a request of 64, 10 bytes are read, and an offset at or past the end reads none.
    size = static_cast<qsizetype>(std::clamp<qint64>(m_file->size() - offset, 0, size));
    qsizetype done = 0;
    // A positioned read may return fewer bytes than asked, so reads repeat until all are in.
    while (done < size) {
        const qint64 got = m_file->readAt(buffer + done, size - done, offset + done);
        // A negative result is an error, raised from errno before any other call can change it.
        if (got < 0)
            raiseForErrno(errno, m_path);
        if (got == 0)
            break; // shrunk since its size was last looked at
        done += got;
    }
    return done;
}

QByteArray TextFile::read(qint64 offset, qint64 length) const
{
    length = std::clamp<qint64>(size() - offset, 0, length);
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    // The array shrinks to the bytes actually read.
    bytes.truncate(readInto(offset, bytes.data(), bytes.size()));
    return bytes;
}

QByteArray TextFile::readAll(qint64 maxBytes) const
{
    return m_file->readAll(std::min(maxBytes, size()));
}

void TextFile::detectEncoding()
{
    const qint64 bytes = size();
    // Files up to wholeTestLimit are tested from one read of all their bytes.
    if (bytes <= wholeTestLimit) {
        m_encoding = detectTextEncoding(readAll(bytes));
        return;
    }
    // Evenly spread samples, the first at the start (where a mark is) and the last at the end.
    std::vector<QByteArray> samples;
    samples.reserve(sampleCount);
    // Since bytes exceed wholeTestLimit, the step is positive; for 8 MiB it is (8388608 − 65536) /
    // 7 = 1189010, so the last sample ends within a few bytes of the end.
    const qint64 step = (bytes - sampleBytes) / (sampleCount - 1);
    for (int i = 0; i < sampleCount; ++i)
        samples.push_back(read(i * step, sampleBytes));
    m_encoding = detectTextEncoding(std::vector<QByteArrayView>(samples.begin(), samples.end()));
}

} // namespace forms
