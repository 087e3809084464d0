// SPDX-License-Identifier: MIT
// Waiting on a condition while the event loop runs, never on a bare sleep.
#pragma once

#include <functional>

#include <QTest>

#include "text/pagedtext.h"

namespace forms::fixtures {

/**
 * Runs the event loop until condition holds; false when it still does not
 * after timeoutMs. Generous by default: a media engine starts a pipeline per
 * file, a row index reads a whole file, and test machines are slow.
 */
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

/** Waits until the row index of text is complete. */
inline bool waitForIndex(const PagedText& text)
{
    return waitUntil([&text] { return text.progress().complete; });
}

} // namespace forms::fixtures
