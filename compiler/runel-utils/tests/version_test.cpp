/*
 * Checks the parsing of semantic versions and of the compiler's own version. Good texts must give
 * the expected fields, and bad ones the expected error value and wording. The compiler version is
 * read through one shared object, and a compiler version text that cannot be parsed ends the
 * process instead of returning an error.
 */
#include "runel/utils/version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "version_internal.h"

namespace runel {
namespace version_test {

TEST(Version, CompilerVersionIsParsedOnce) {
  const CompilerVersion& v = version::version();
  EXPECT_EQ(v.text, "0.15.0");
  EXPECT_EQ(v.major, 0u);
  EXPECT_EQ(v.minor, 15u);
  EXPECT_EQ(v.patch, 0u);

  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element and needs no lock; the joins
  // come before the elements are read.
  std::vector<const CompilerVersion*> seen(4);
  for (size_t i = 0; i < seen.size(); i++) {
    threads.emplace_back([&seen, i] { seen[i] = &version::version(); });
  }
  for (auto& t : threads) t.join();
  for (const CompilerVersion* p : seen) EXPECT_EQ(p, &v);
}

TEST(Version, UnparsableTextEndsTheProcess) {
  // EXPECT_DEATH runs the call in a child process, so the test itself goes on. HasSubstr takes the
  // message literally; a plain string would be read as a regular expression, where the parentheses
  // have a meaning of their own.
  EXPECT_DEATH(version::detail::parse_compiler_version("0.15"),
               testing::HasSubstr("failed to parse \"0.15\" as semantic version number: "
                                  "Error(\"unexpected end of input while parsing patch version "
                                  "number\")"));
  // Quotes within the text are escaped in the message, both in the quoted text and in the
  // character named.
  EXPECT_DEATH(version::detail::parse_compiler_version("1.\"2\".3"),
               testing::HasSubstr("failed to parse \"1.\\\"2\\\".3\" as semantic version number: "
                                  "Error(\"unexpected character '\\\"' while parsing minor "
                                  "version number\")"));
}

TEST(SemVer, ParsesValidTexts) {
  struct Case {
    const char* text;
    SemVer expected;
  };
  const Case cases[] = {
      {"0.15.0", {0, 15, 0, "", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3+build.007", {1, 2, 3, "", "build.007"}},  // build metadata keeps leading zeros
      {"1.2.3-rc-1.0+x-y", {1, 2, 3, "rc-1.0", "x-y"}},
      {"1.2.3-0a", {1, 2, 3, "0a", ""}},  // not numeric, so a leading zero is fine
      {"4294967295.0.0", {4294967295u, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemVer::parse(c.text);
    // Stops here on an error, before value() is asked for; the message is only built when the
    // check fails.
    ASSERT_TRUE(parsed.is_ok()) << parsed.error().message();
    EXPECT_EQ(parsed.value(), c.expected);
  }
}

TEST(SemVer, RejectsInvalidTexts) {
  using K = SemVerError::Kind;
  using P = SemVerPart;
  struct Case {
    const char* text;
    // Kind, the part being read, and the offending character, which is 0 for kinds that have none.
    SemVerError expected;
    const char* message;
  };
  // At an early end the part named is the one that should come next: "1" fails in minor, "1.2." in
  // patch. 4294967296 is one more than 32 bits hold.
  const Case cases[] = {
      {"", {K::Empty, P::Major, 0}, "empty string, expected a semantic version"},
      {"1",
       {K::UnexpectedEnd, P::Minor, 0},
       "unexpected end of input while parsing minor version number"},
      {"1.2.",
       {K::UnexpectedEnd, P::Patch, 0},
       "unexpected end of input while parsing patch version number"},
      {"v1.2.3",
       {K::UnexpectedChar, P::Major, 'v'},
       "unexpected character 'v' while parsing major version number"},
      {"1.2x.3",
       {K::UnexpectedChar, P::Minor, 'x'},
       "unexpected character 'x' while parsing minor version number"},
      {"1.2.3 ",
       {K::UnexpectedChar, P::Patch, ' '},
       "unexpected character ' ' while parsing patch version number"},
      {"1.2.3-a_b",
       {K::UnexpectedChar, P::Pre, '_'},
       "unexpected character '_' while parsing pre-release identifier"},
      {"1.2.3+b\n",
       {K::UnexpectedChar, P::Build, '\n'},
       "unexpected byte 0x0a while parsing build metadata"},
      {"01.2.3", {K::LeadingZero, P::Major, 0}, "invalid leading zero in major version number"},
      {"1.2.3-01", {K::LeadingZero, P::Pre, 0}, "invalid leading zero in pre-release identifier"},
      {"1.4294967296.0",
       {K::Overflow, P::Minor, 0},
       "value of minor version number exceeds 4294967295"},
      {"1.2.3-",
       {K::EmptyIdentifier, P::Pre, 0},
       "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b",
       {K::EmptyIdentifier, P::Pre, 0},
       "empty identifier segment in pre-release identifier"},
      {"1.2.3+", {K::EmptyIdentifier, P::Build, 0}, "empty identifier segment in build metadata"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemVer::parse(c.text);
    ASSERT_TRUE(parsed.is_err());
    EXPECT_EQ(parsed.error(), c.expected);
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

}  // namespace version_test
}  // namespace runel
