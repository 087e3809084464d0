// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "errors/runtimeerror.h"

namespace forms::fixtures {

/** The number of the RuntimeError that action throws, 0 when it throws none. */
inline int errorNumberOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

} // namespace forms::fixtures
