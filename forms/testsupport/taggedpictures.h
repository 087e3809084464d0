// SPDX-License-Identifier: MIT
// Pictures tagged with colour profiles, made at run time for the colour
// tests and benchmarks: profiles made with Little CMS, containers written by
// libjpeg, libtiff and by hand (PNG chunks, PSD, BMP), and Little CMS's own
// conversion of decoded pixels to compare the viewer's with.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace forms::fixtures::tagged {

/** Profiles of the spaces real files carry, made with Little CMS. */
QByteArray displayP3();
QByteArray adobeRgb();
QByteArray proPhotoLike(); ///< ProPhoto's primaries and D50 white, gamma 1.8
QByteArray linearRgb(); ///< sRGB's primaries, linear
QByteArray linearGrey();
QByteArray srgbProfile();
/** A CMYK printer profile: a lookup table from ink to Lab of a simple press. */
QByteArray cmykProfile();

/** A picture in which every place differs: saturated ramps, a grey ramp and dark corners. */
QImage sample(int width, int height, bool grey);

/** Containers of a picture (Format_RGB32; grey ones store one channel), profile embedded where not empty. */
QByteArray jpegOf(const QImage& picture, const QByteArray& profile, bool grey, int markerBytes = 65519);
/** A CMYK JPEG whose samples are inverted, as Adobe's writers store them, from ink amounts 0..255. */
QByteArray cmykJpegOf(const QImage& inks, const QByteArray& profile);
QByteArray pngOf(const QImage& picture, const QByteArray& profile, bool grey);
/** A PNG whose gAMA chunk gives the gamma (as stored: 1/2.2 for 0.45455) and no other colour chunk. */
QByteArray pngWithGamma(const QImage& picture, double gamma);
QByteArray tiffOf(const QImage& picture, const QByteArray& profile, bool grey);
QByteArray psdOf(const QImage& picture, const QByteArray& profile, bool grey);
/** A 24-bit BMP with a version-5 header, the profile embedded after the pixels (or sRGB without one). */
QByteArray bmpOf(const QImage& picture, const QByteArray& profile);
/** A 24-bit BMP with a version-4 header of calibrated RGB: sRGB's end points and one gamma for all. */
QByteArray calibratedBmpOf(const QImage& picture, double gamma);

/** The CMYK samples a JPEG decodes to, as stored (inverted), in a 32-bit image's bytes. */
QImage decodedCmyk(const QByteArray& jpeg);

/**
 * Little CMS's own conversion of decoded pixels from profile to screen (empty:
 * sRGB), relative colorimetric with black-point compensation; grey reads
 * each pixel's level, cmyk takes decodedCmyk's samples.
 */
QImage lcmsConverted(
    const QImage& decoded, const QByteArray& profile, const QByteArray& screen, bool grey, bool cmyk = false);

/** The mean difference of the colour channels of two pictures of one size, in levels of 255. */
double meanDifference(const QImage& a, const QImage& b);

} // namespace forms::fixtures::tagged
