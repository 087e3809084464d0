// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "text/textdecoding.h"

namespace forms {

class OpenFile;

/**
 * An open text file read in pieces, never whole: positioned reads that
 * other threads may make at the same time, and the encoding its bytes show.
 * Every read raises the file layer's error for a read that fails.
 * @note The file is read as far as the size it had when it was opened,
 * until updateSize() looks again; a file that shrinks meanwhile reads
 * shorter, and one replaced under its name keeps reading the file that was
 * opened.
 */
class TextFile {
public:
    /** Files up to this size are tested whole for their encoding; larger ones from samples. */
    static constexpr qint64 wholeTestLimit = qint64 { 4 } << 20;
    static constexpr qint64 sampleBytes = qint64 { 64 } << 10;
    static constexpr int sampleCount = 8;

    /** @throws RuntimeError as OpenFile does. */
    explicit TextFile(const QString& path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    const QString& path() const { return m_path; }
    /** The size when the file was opened, or when updateSize() last looked. */
    qint64 size() const;
    /**
     * Looks at the file's size as it is now; true when it changed.
     * @throws RuntimeError for a file the system cannot tell the size of.
     */
    bool updateSize() const;

    /**
     * Finds the encoding: the whole file up to wholeTestLimit, else
     * sampleCount samples of sampleBytes spread from the start to the end.
     * @throws RuntimeError for a read error.
     */
    void detectEncoding();
    TextEncoding encoding() const { return m_encoding.encoding; }
    /** Where the text starts, after the byte order mark. */
    qint64 textStart() const { return m_encoding.bomLength; }

    /** Up to length bytes from offset, fewer at the end of the file. @throws RuntimeError for a read error. */
    QByteArray read(qint64 offset, qint64 length) const;
    /**
     * Reads up to size bytes from offset into buffer: how many, fewer at the
     * end of the file. @throws RuntimeError for a read error.
     */
    qsizetype readInto(qint64 offset, char* buffer, qsizetype size) const;
    /** At most maxBytes of the file from its start. @throws RuntimeError for a read error. */
    QByteArray readAll(qint64 maxBytes) const;
    /** The text of bytes of this file. */
    QString decode(QByteArrayView bytes) const { return decodeText(bytes, m_encoding.encoding); }

private:
    QString m_path;
    std::unique_ptr<OpenFile> m_file;
    DetectedEncoding m_encoding;
};

} // namespace forms
