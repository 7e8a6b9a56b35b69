#pragma once
// What a call that must fail threw, so a test reads
//     EXPECT_EQ(2, ErrorNumberOf([&] { file.Size(); }));
// A call that throws nothing fails the test and gives kNothingThrown and an empty text, so the
// caller's own comparison fails too, at its own line. An exception of another type than the one
// asked for is not caught: it reaches the test, which fails on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/exception.h"

namespace testing_support {

constexpr std::int32_t kNothingThrown = std::numeric_limits<std::int32_t>::min();

struct ThrownError
{
    std::int32_t number = kNothingThrown; // a SystemException's own; 0 for the other types
    std::wstring message;
};

// Runs call and returns the number and text of the E it threw.
template <class E, class Call> ThrownError ErrorOf(Call&& call)
{
    static_assert(std::is_base_of<ZT::Object, E>::value, "E is one of the ZT exceptions");
    try {
        std::forward<Call>(call)();
    } catch (const E& e) {
        ThrownError error;
        if constexpr (std::is_base_of<ZT::SystemException, E>::value) {
            error.number = e.GetErrNum();
        } else {
            error.number = 0;
        }
        error.message = e.GetErrMsg();
        return error;
    }
    ADD_FAILURE() << "the call threw nothing";
    return ThrownError();
}

// Runs call and returns the error number of the SystemException it threw.
template <class Call> std::int32_t ErrorNumberOf(Call&& call)
{
    return ErrorOf<ZT::SystemException>(std::forward<Call>(call)).number;
}

} // namespace testing_support
