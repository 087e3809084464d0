// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace forms {

/** A playing time as the transport bar shows it, "m:ss" with as many minutes as it takes; whole seconds, cut down. */
QString formatPlayTime(qint64 milliseconds);

} // namespace forms
