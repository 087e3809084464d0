// SPDX-License-Identifier: MIT
// The viewing mode is the text of the status label Rezim; these are its values.
#pragma once

#include <QString>

namespace viewer {

inline const QString kNoMode = QStringLiteral("Žiadny režim");
inline const QString kPicturesMode = QStringLiteral("Režim obrázkov");
inline const QString kTextsMode = QStringLiteral("Režim textov");
inline const QString kAudioCDMode = QStringLiteral("Režim Audio CD");
inline const QString kMultimediaMode = QStringLiteral("Režim multimédií");

} // namespace viewer
