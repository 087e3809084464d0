// SPDX-License-Identifier: MIT
// Pictures in their true colours: the numbers of a picture's pixels mean
// what its embedded colour profile says (sRGB when it has none), and are
// converted with Little CMS to the screen's profile, relative colorimetric
// with black-point compensation. Only the kept pixels are converted, in
// place. A profile that cannot be used leaves the pixels as they are.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace forms::colour {

/** A profile larger than this is not used: real ones are far smaller, and the bytes are parsed whole. */
constexpr qsizetype kLargestProfile = qsizetype(16) << 20;

/** The chromaticities (CIE x, y) of a white point and three primaries. */
struct Primaries {
    double whiteX, whiteY;
    double redX, redY;
    double greenX, greenY;
    double blueX, blueY;
};

/** sRGB's primaries and D65 white. */
constexpr Primaries kSrgbPrimaries { 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06 };

/**
 * An ICC profile of an RGB space given by its primaries and each channel's
 * gamma (the exponent that turns stored numbers into linear light); empty
 * when they describe no usable space.
 */
QByteArray rgbProfile(const Primaries& primaries, double redGamma, double greenGamma, double blueGamma);

/** What a decoded picture's pixels hold, for the conversion. */
enum class Pixels {
    Rgb, ///< the image's own colours (grey pictures with R = G = B)
    InvertedCmyk, ///< C, M, Y, K bytes in each 32-bit pixel, inverted as Adobe's writers store them
};

/** How many of the machine's cores the conversion of a large picture may take. */
enum class Cores {
    All, ///< its rows in bands, one on each core
    One, ///< the calling thread's alone (beside other work that keeps the other cores busy)
};

/**
 * Converts image in place from profile (an ICC profile; empty means sRGB)
 * to the screen's profile. Pictures whose profile the screen's equals
 * within a level (sRGB ones on an sRGB screen) are left untouched.
 * @return false when the profile cannot be used for these pixels (damaged,
 * of another colour space, or beyond the converter's memory): image's
 * colours are then unchanged (a grey profile over pixels that are not all
 * grey may have widened them to 32 bits first), and CMYK pixels still need
 * converting by the caller
 */
bool toScreenColours(QImage& image, QByteArrayView profile, Pixels pixels = Pixels::Rgb, Cores cores = Cores::All);

/** Whether a profile names CMYK as its colour space (its header alone, not checked further). */
bool isCmykProfile(QByteArrayView profile);

/**
 * Shows every picture by its numbers, as if untagged, while ignored is true
 * (tests that compare decoders with references blind to profiles). CMYK
 * pixels are then left to the caller's conversion without a profile.
 */
void setProfilesIgnored(bool ignored);

/** The screen's ICC profile; empty means sRGB. Pictures converted after this call use it. */
void setScreenProfile(const QByteArray& profile);
QByteArray screenProfile();

} // namespace forms::colour
