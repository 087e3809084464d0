// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>

namespace forms {

/** The encodings a plain-text file is read in. */
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Windows1250 };

/** What detectTextEncoding found: the encoding and the length of the byte order mark the bytes start with. */
struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype bomLength = 0;
};

/**
 * The encoding of a plain-text file's bytes: a byte order mark decides
 * (UTF-8, UTF-16 and UTF-32 in either byte order); else UTF-16 when NULs
 * in alternate bytes show it plainly; else UTF-8 when the bytes are UTF-8,
 * or UTF-8 with some damage (at least one well-formed multi-byte sequence
 * for every eight broken ones); else Windows-1250.
 * @note The NUL pattern is looked at before UTF-8 because ASCII text in
 * UTF-16 is also valid UTF-8, and real UTF-8 text holds no NULs.
 */
DetectedEncoding detectTextEncoding(QByteArrayView bytes);

/**
 * The same rule from samples of a file too large to test whole: the first
 * sample (the file's start) decides the mark and the wide pattern; the
 * UTF-8 test counts over all samples, each without the parts of characters
 * cut at its ends.
 */
DetectedEncoding detectTextEncoding(const std::vector<QByteArrayView>& samples);

/** The text of bytes in encoding; malformed sequences become U+FFFD. */
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

/** The text of a plain-text file's bytes, in the encoding detectTextEncoding finds, without the byte order mark. */
QString decodeText(QByteArrayView bytes);

} // namespace forms
