// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#include <QThreadPool>

namespace forms {

/**
 * Lets a thread of the shared pool destroy value: freeing a list of a
 * million names takes tens of milliseconds, which the window's thread
 * would otherwise spend instead of answering the user.
 * @note The value must be the last owner of what it holds, or only a
 * reference count goes down there; the program's end waits for the pool.
 */
template <typename Value> void releaseInBackground(Value value)
{
    QThreadPool::globalInstance()->start(
        [held = std::move(value)]() mutable { [[maybe_unused]] const Value released = std::move(held); });
}

} // namespace forms
