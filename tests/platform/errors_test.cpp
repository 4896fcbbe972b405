// The error value of failed system calls and the result that holds a value or one.
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace kovalith {

TEST(SystemError, CarriesTheCodeAndTheSystemText) {
    // The text is the system's message for the code, followed by "(os error N)".
    const SystemError denied(EACCES);
    EXPECT_EQ(denied.code(), EACCES);
    EXPECT_EQ(denied.text(), "Permission denied (os error 13)");

    // other() carries code 0 and keeps its text unchanged.
    const SystemError other = SystemError::other("no config folder");
    EXPECT_EQ(other.code(), 0);
    EXPECT_EQ(other.text(), "no config folder");
}

TEST(SystemError, OnlyCodeZeroIsSuccess) {
    // system_error maps 0 to no error, and any other code to a SystemError built from it.
    EXPECT_EQ(system_error(0), std::nullopt);
    EXPECT_EQ(system_error(EBUSY), SystemError(EBUSY));
}

TEST(SystemResult, HoldsTheValueOrTheError) {
    SystemResult<std::string> found = std::string("data");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "data");

    // A SystemResult tests false whenever it holds an error, even one of code 0, and error()
    // returns that error.
    const SystemResult<std::string> missing = SystemError(ENOENT);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), SystemError(ENOENT));

    const SystemResult<int> other = SystemError::other("no config folder");
    ASSERT_FALSE(other) << "a failure of no system kind is still a failure";
    EXPECT_EQ(other.error().text(), "no config folder");
}

}  // namespace kovalith
