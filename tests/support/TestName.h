#pragma once
// Names of table-driven test cases: GoogleTest allows only letters, digits and '_' in a
// test name, so a case's readable description is turned into one.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vizode::testsupport {

// Letters and digits kept, every other byte made '_'.
std::string testName(std::string_view description);

// For INSTANTIATE_TEST_SUITE_P over cases with a `name` description.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return testName(info.param.name);
    }
};

// The same, led by the case's index, for tables where two descriptions may come out
// alike once sanitised.
struct NumberedCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::to_string(info.index) + "_" + testName(info.param.name);
    }
};

} // namespace vizode::testsupport
