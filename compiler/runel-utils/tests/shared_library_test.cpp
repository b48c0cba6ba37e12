/*
 * Opens shared libraries by name and looks up functions in them, checking both the working path
 * and the exact error texts. The library names and the loader's wording assume Linux with glibc.
 */
#include "runel/utils/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace runel {
namespace shared_library_test {

TEST(SharedLibrary, ResolvesTypedFunctions) {
  Result<SharedLibrary, SharedString> libc = SharedLibrary::open("libc.so.6");
  // ASSERT rather than EXPECT, because the next steps use the library that the result holds.
  ASSERT_TRUE(libc.is_ok()) << libc.error().view();
  // The pointer's type fixes the signature, and resolve fills it in through the argument.
  decltype(&::strlen) length = nullptr;
  ASSERT_TRUE(libc->resolve("strlen", length).is_ok());
  EXPECT_EQ(length("four"), 4u);
}

// The texts a user sees when the machine lacks what a feature needs.
TEST(SharedLibrary, NamesWhatCannotBeLoaded) {
  Result<SharedLibrary, SharedString> missing = SharedLibrary::open("librunel-missing.so.1");
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(std::string(missing.error().view()),
            "cannot load librunel-missing.so.1: cannot open shared object file: No such file or directory");

  Result<SharedLibrary, SharedString> libc = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc.is_ok());
  void (*absent)() = nullptr;
  Result<void, SharedString> resolved = libc->resolve("runel_no_such_function", absent);
  ASSERT_TRUE(resolved.is_err());
  EXPECT_EQ(std::string(resolved.error().view()), "libc.so.6 lacks the function runel_no_such_function");
  // A failed lookup must leave the caller's pointer as it was.
  EXPECT_EQ(absent, nullptr);
}

}  // namespace shared_library_test
}  // namespace runel
