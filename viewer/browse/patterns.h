// SPDX-License-Identifier: MIT
// The filters of the main window's file lists.
#pragma once

#include <QString>

namespace viewer {

/** Every picture format the viewer offers, 27 entries. */
inline const QString kPicturePatterns = QStringLiteral(
    "*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.cur;*.ani;*.jfif;*.pcx;*.bif;*.ss2;*.icl;*.tif;*.png;*.pcd;*.tga;*.jpe;"
    "*.mac;*.pntg;*.psd;*.pct;*.pic;*.pict;*.qti;*.qtif;*.drw;*.drt");

/** Every audio and video format the viewer offers, 29 entries. */
inline const QString kMultimediaPatterns = QStringLiteral(
    "*.mpg;*.mpe;*.mpeg;*.m1v;*.mpa;*.mpv2;*.qt;*.rmi;*.mid;*.cda;*.ra;*.ram;*.rm;*.rmm;*.sd2;*.avi;*.mov;*.ivf;"
    "*.mp1;*.mp2;*.mp3;*.wma;*.voc;*.wav;*.au;*.aiff;*.aif;*.aifc;*.snd");

/** Texts mode lists every file. */
inline const QString kTextPattern = QStringLiteral("*.*");

/** Audio CD mode lists nothing: no wildcard, and no file is named like this in practice. */
inline const QString kNothingPattern = QStringLiteral("abcdefghijklmnopqrstuvwxyz.1234567890");

} // namespace viewer
