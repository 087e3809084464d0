// SPDX-License-Identifier: MIT
#include "media/playtime.h"

#include <algorithm>

namespace forms {

QString formatPlayTime(qint64 milliseconds)
{
    // Negative times show as 0:00, and the division drops any fraction: 59999 ms gives "0:59",
    // 61000 ms gives "1:01".
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatPlayTimes(qint64 position, qint64 duration)
{
    // A duration of zero or less counts as unknown, so the position is shown unclamped.
    const qint64 elapsed = duration > 0 ? std::min(position, duration) : position;
    return formatPlayTime(elapsed) + QStringLiteral(" / ") + formatPlayTime(duration);
}

} // namespace forms
