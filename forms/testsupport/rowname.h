// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace forms::fixtures {

/** Names a parameterised row after its name field: INSTANTIATE_TEST_SUITE_P(..., RowName()). */
struct RowName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& param) const
    {
        return std::string(param.param.name);
    }
};

} // namespace forms::fixtures
