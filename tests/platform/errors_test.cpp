// The error value of failed system calls and its conversions to the older result shapes.
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace kovalith {

TEST(SystemError, CarriesTheCodeAndTheSystemText) {
    const SystemError denied(EACCES);
    EXPECT_EQ(denied.code(), EACCES);
    EXPECT_EQ(denied.text(), "Permission denied (os error 13)");

    const SystemError other = SystemError::other("no config folder");
    EXPECT_EQ(other.code(), 0);
    EXPECT_EQ(other.text(), "no config folder");
}

TEST(SystemError, ConversionsNeverTurnAFailureIntoSuccess) {
    const struct {
        std::optional<SystemError> error;
        int code;                         // the bare-code shape, 0 = success
        std::optional<std::string> text;  // the optional-text shape, nothing = success
    } cases[] = {
        {std::nullopt, 0, std::nullopt},
        {SystemError(ENOENT), ENOENT, "No such file or directory (os error 2)"},
        {SystemError::other("no config folder"), EINVAL, "no config folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_code(c.error), c.code);
        EXPECT_EQ(error_text(c.error), c.text);
    }
    EXPECT_EQ(system_error(0), std::nullopt);
    EXPECT_EQ(system_error(EBUSY), SystemError(EBUSY));
}

TEST(SystemResult, FromAndBackToTheOutParameterShape) {
    auto found = SystemResult<std::string>::from(std::string("data"), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "data");
    int code = -1;
    EXPECT_EQ(std::move(found).take(code), "data");
    EXPECT_EQ(code, 0);

    auto missing = SystemResult<std::string>::from(std::nullopt, ENOENT);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), SystemError(ENOENT));
    EXPECT_EQ(std::move(missing).take(code), std::nullopt);
    EXPECT_EQ(code, ENOENT);

    // No value and no code: still a failure, with a code that says so.
    auto unexplained = SystemResult<std::string>::from(std::nullopt, 0);
    ASSERT_FALSE(unexplained);
    EXPECT_EQ(unexplained.error().code(), EINVAL);

    SystemResult<int> other = SystemError::other("no config folder");
    EXPECT_EQ(std::move(other).take(code), std::nullopt);
    EXPECT_EQ(code, EINVAL) << "a failure of no system kind must not read as 0";
}

}  // namespace kovalith
