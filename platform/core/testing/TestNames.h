// Names of parameterised test cases. gtest takes only letters, digits and
// "_" in a name, and ctest lists each case by it; a case that carries a name
// prints as that name wherever gtest shows the parameter, not as its bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TestNames {

// text with every character other than a letter or a digit turned to "_".
inline std::string TestNameOf(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a name.
inline constexpr auto CaseName = [](const auto& info) { return TestNameOf(std::string(info.param.name)); };

// Found by argument-dependent lookup once a test file's namespace says
// `using TestNames::PrintTo;`.
template <typename Case>
requires requires(const Case& each)
{
    std::string(each.name);
}
void PrintTo(const Case& each, std::ostream* out)
{
    *out << each.name;
}

}  // namespace TestNames
