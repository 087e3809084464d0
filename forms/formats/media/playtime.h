// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/** A playing time as the transport bar shows it, "m:ss" with as many minutes as it takes; whole seconds, cut down. */
QString formatPlayTime(qint64 milliseconds);

/**
 * The transport bar's "elapsed / total" text. The elapsed time never passes a
 * known total: a stream's last position can lie a little beyond the duration
 * its header declares, and "0:10 / 0:09" would look broken.
 */
QString formatPlayTimes(qint64 position, qint64 duration);

} // namespace forms
