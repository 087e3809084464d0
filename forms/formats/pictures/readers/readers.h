// SPDX-License-Identifier: MIT
// Readers of our own for the picture formats Qt lacks (TGA in all its kinds,
// PCX, PSD, ANI, ICL, PICT, QuickTime image, Photo CD, MacPaint), and for
// the BMP, icon and TIFF files that Qt's readers refuse. Each decides by
// content, checks the declared size against the budget before it allocates
// and reports malformed input instead
// of reading past it. They know nothing of files or errors, so that the
// fuzz targets build them alone.
#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace forms::readers {

enum class Outcome {
    NotThisFormat, ///< the content is not this reader's format
    Decoded, ///< image holds the picture
    Malformed, ///< this reader's format, but undecodable (truncated, corrupt, unsupported kind)
    TooLarge, ///< the declared size would take more than the budget
};

struct Result {
    Result() = default;
    Result(Outcome what, QImage pixels, QSize wholeSize = {}) // NOLINT(google-explicit-constructor)
        : outcome(what)
        , image(std::move(pixels))
        , whole(wholeSize)
    {
    }
    Outcome outcome = Outcome::NotThisFormat;
    QImage image;
    /** The whole upright picture's size, of which image may keep only the top-left region; invalid: image's. */
    QSize whole;
    /** The picture's embedded ICC colour profile; empty for sRGB. */
    QByteArray profile;
    /** image holds inverted C, M, Y, K bytes, to be converted through profile (a CMYK one). */
    bool cmyk = false;
    /** The size of the whole picture: whole, or the image's when the reader kept it all. */
    QSize wholeSize() const { return whole.isValid() ? whole : image.size(); }
};

/**
 * What a reader may keep of a picture: its pixels only within region (the
 * top-left corner of the upright picture that a screen can show; invalid
 * keeps the whole picture), and no more bytes, its decode buffers included,
 * than budget. A reader allocates nothing in proportion to a declared size
 * before it has checked that the data can hold that much.
 */
struct Limits {
    Limits(qint64 bytes, QSize kept = {}) // NOLINT(google-explicit-constructor): a bare budget keeps whole pictures
        : budget(bytes)
        , region(kept)
    {
    }
    qint64 budget = 0;
    QSize region;
};

/** Bytes the decoded picture takes, 4 per pixel; the budget is compared with this. */
constexpr qint64 decodedBytes(qint64 width, qint64 height)
{
    return width * height * 4;
}

/** The signature check alone, on the first kHeadBytes bytes of a file (fewer when the file is shorter). */
bool isTga(QByteArrayView head, qint64 fileSize);
bool isPcx(QByteArrayView head);
bool isPsd(QByteArrayView head);
bool isAni(QByteArrayView head);
bool isIcl(QByteArrayView head);
bool isPict(QByteArrayView head);
bool isQtif(QByteArrayView head);
bool isPcd(QByteArrayView head);
bool isMacPaint(QByteArrayView head, qint64 fileSize);
bool isBmp(QByteArrayView head);
bool isIcon(QByteArrayView head);
bool isTiff(QByteArrayView head);

/** Each reader decodes a whole file held in memory; NotThisFormat when its signature does not match. */
Result readTga(QByteArrayView data, const Limits& limits);
Result readPcx(QByteArrayView data, const Limits& limits);
Result readPsd(QByteArrayView data, const Limits& limits);
/** A PSD's layers composed, whether or not the file stores a composite (readPsd composes only without one). */
Result readPsdLayers(QByteArrayView data, const Limits& limits);
Result readAni(QByteArrayView data, const Limits& limits);
Result readIcl(QByteArrayView data, const Limits& limits);
Result readPict(QByteArrayView data, const Limits& limits);
Result readQtif(QByteArrayView data, const Limits& limits);
Result readPcd(QByteArrayView data, const Limits& limits);
/** MacPaint has no signature: NotThisFormat unless the whole picture unpacks. */
Result readMacPaint(QByteArrayView data, const Limits& limits);

/**
 * Readers taken only after Qt's reader of the format has refused a file: the
 * BMP, icon and cursor kinds it leaves out, and TIFF through libtiff.
 */
Result readBmp(QByteArrayView data, const Limits& limits);
Result readIcon(QByteArrayView data, const Limits& limits);
/** An icon or cursor file read by readIcon when a picture in it is a PNG; NotThisFormat otherwise. */
Result readIconWithPng(QByteArrayView data, const Limits& limits);
Result readTiff(QByteArrayView data, const Limits& limits);

/**
 * BMP files with bit fields other than the usual 5-5-5, 5-6-5 and 8-8-8-8:
 * Qt's reader takes them but widens their colours wrongly, so they are read
 * by ours before Qt's sees them.
 */
bool hasOddBitFields(QByteArrayView head);
Result readOddBitFieldBmp(QByteArrayView data, const Limits& limits);

/**
 * A BMP's colour profile: the embedded one of a version-5 header, or one
 * made of a version 4 or 5 header's calibrated end points and gammas; empty
 * for sRGB, the system's space, a linked profile and older headers. head is
 * the file's beginning (kHeadBytes); bytesAt reads count bytes at an offset
 * of the file, fewer when it cannot.
 */
QByteArray bmpProfile(QByteArrayView head, const std::function<QByteArray(qint64, qint64)>& bytesAt);

/** Tries the readers above in turn: the first whose signature matches decides. */
Result readRefusedByQt(QByteArrayView data, const Limits& limits);

/** How many bytes of a file's beginning claimedByContent() looks at (Photo CD's signature lies at 2048). */
constexpr qsizetype kHeadBytes = 2064;

/** Whether one of the readers above takes a file of this beginning and size. */
bool claimedByContent(QByteArrayView head, qint64 fileSize);

/** Tries the readers in turn: the first whose signature matches decides. */
Result readByContent(QByteArrayView data, const Limits& limits);

} // namespace forms::readers
