/*
 * Checks Result, which holds either a value or an error, through copies, moves and reads. Reading
 * the alternative that is not held ends the process, so callers must test is_ok or is_err first.
 */
#include "runel/utils/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace runel {
namespace result_test {

using StrResult = Result<std::string, std::string>;
using VoidResult = Result<void, int>;

TEST(Result, HoldsEitherAlternativeThroughCopiesAndMoves) {
  // Value and error share a type here, so only the Err wrapper tells them apart.
  StrResult ok = std::string("value");
  StrResult err = Err(std::string("error"));
  StrResult copy = ok;
  EXPECT_TRUE(copy.is_ok());
  EXPECT_EQ(copy.value(), "value");
  // Assignment has to switch the held alternative, here from value to error, and the move
  // assignment below switches it back.
  copy = err;
  EXPECT_TRUE(copy.is_err());
  EXPECT_EQ(copy.error(), "error");
  StrResult moved = std::move(copy);
  EXPECT_EQ(moved.release_error(), "error");
  moved = std::move(ok);
  EXPECT_EQ(moved.release_value(), "value");
}

TEST(Result, CopiesOnlyWhatCanBeCopied) {
  static_assert(!std::is_copy_constructible_v<Result<std::unique_ptr<int>, int>>);
  static_assert(std::is_move_constructible_v<Result<std::unique_ptr<int>, int>>);
  static_assert(std::is_copy_constructible_v<Result<void, std::string>>);
  Result<std::unique_ptr<int>, int> owned = std::make_unique<int>(7);
  Result<std::unique_ptr<int>, int> taken = std::move(owned);
  EXPECT_EQ(*taken.value(), 7);
}

TEST(Result, ReadingTheOtherAlternativeEndsTheProcess) {
  EXPECT_DEATH(
      {
        StrResult err = Err(std::string("e"));
        (void)err.value();
      },
      "Result::value called on a result that holds an error");
  EXPECT_DEATH(
      {
        StrResult ok = std::string("v");
        (void)ok.error();
      },
      "Result::error called on a result that holds a value");
  // With no value to return, value() still checks the state.
  EXPECT_DEATH(
      {
        VoidResult failed = Err(1);
        failed.value();
      },
      "Result::value called on a result that holds an error");
  // A default-constructed Result<void, int> is a success, and release_error reports misuse under
  // the name Result::error.
  EXPECT_DEATH(
      {
        VoidResult done;
        (void)done.release_error();
      },
      "Result::error called on a result that holds a value");
}

}  // namespace result_test
}  // namespace runel
