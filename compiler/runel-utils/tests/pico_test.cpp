/*
 * Pins how PicoStr turns a name into one 64-bit number and back. Short names over a small alphabet
 * are packed into the number itself, names in PICO_EXCEPTIONS take ids 1 to 65, and intern sends
 * the remaining names to a run-time table whose ids start at 66. constant offers only the first
 * two forms and ends the process for other names. The run-time table is shared by the whole
 * process, so exact ids from it are asserted only in a fresh child process; elsewhere the tests
 * check bounds, equality and round trips.
 */
#include "runel/utils/pico.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "runel/utils/hash.h"

namespace runel {
namespace pico_test {

// Marks a packed name. Twelve characters of five bits fill bits 0 to 59, so the mark never
// overlaps them, and the small table ids leave it clear.
constexpr uint64_t kInline = uint64_t{1} << 63;

// Usable in constant expressions, so names the library fixes cost nothing at run time.
static_assert(PicoStr::constant("h5").raw() == 39);
// The first character takes the lowest five bits: 'a' is 1, and 'b' is 2 moved up by five bits,
// which makes 64.
static_assert(PicoStr::constant("ab").raw() == kInline + 1 + 2 * 32);

TEST(PicoStr, InlineNamesPackFiveBitsPerCharacter) {
  struct Case {
    const char* text;
    uint64_t raw;
  };
  // Letters are coded 1 to 26, '-' is 27 and '1' to '4' are 28 to 31. No character has code 0, so
  // the empty name, which is the bare mark, stays distinct from every one-character name.
  const Case cases[] = {
      {"", kInline},
      {"a", kInline | 1},
      {"ab", kInline + 1 + 2 * 32},
      {"z-1", kInline | 26 | 27 << 5 | 28 << 10},
      {"4", kInline | 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PicoStr p = PicoStr::intern(c.text);
    EXPECT_EQ(p.raw(), c.raw);
    // Both routes must give the same number, because a name fixed at compile time is compared with
    // one interned at run time by number alone.
    EXPECT_EQ(PicoStr::constant(c.text), p);
    EXPECT_EQ(p.resolve().as_str(), c.text);
  }

  // Twelve characters is the longest packed name; a thirteenth would need 65 bits.
  PicoStr twelve = PicoStr::intern("abcdefghijkl");
  EXPECT_NE(twelve.raw() & kInline, 0u);
  EXPECT_EQ(twelve.raw() >> 60, 0b1000u);  // bits 60-62 stay clear
  EXPECT_EQ(twelve.resolve(), "abcdefghijkl");
}

TEST(PicoStr, FixedNamesTakeTheirTableIds) {
  // The ids depend on position and count, so adding an exception also moves the expected 39 and 65
  // here and the first run-time ids, 66 and 67, in the tests below.
  ASSERT_EQ(PICO_EXCEPTIONS.size(), 65u);
  for (size_t i = 0; i < PICO_EXCEPTIONS.size(); i++) {
    SCOPED_TRACE(PICO_EXCEPTIONS[i]);
    if (i > 0) {
      // Strictly ascending order also rules out duplicates, which would leave one text with two
      // ids.
      EXPECT_LT(PICO_EXCEPTIONS[i - 1], PICO_EXCEPTIONS[i]);
    }
    EXPECT_EQ(PicoStr::intern(PICO_EXCEPTIONS[i]).raw(), i + 1);
    EXPECT_EQ(PicoStr::constant(PICO_EXCEPTIONS[i]).resolve(), PICO_EXCEPTIONS[i]);
  }
  EXPECT_EQ(PicoStr::intern("accept-charset").raw(), 1u);
  EXPECT_EQ(PicoStr::intern("h5").raw(), 39u);
  EXPECT_EQ(PicoStr::intern("writingsuggestions").raw(), 65u);
}

TEST(PicoStr, OtherNamesGoToTheRunTimeTable) {
  // Each name misses the packed form for its own reason: thirteen characters, an upper-case
  // letter, a digit above '4', bytes outside ASCII, and a space.
  const char* names[] = {"abcdefghijklm", "Heading", "a5", "Ünïcode", "has space"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    PicoStr p = PicoStr::intern(name);
    // Only the lower bound is known, since other tests in this process may already have taken ids.
    EXPECT_GE(p.raw(), 66u);
    EXPECT_EQ(PicoStr::intern(name), p);
    EXPECT_EQ(PicoStr::intern(std::string(name)), p);  // equal text from another buffer
    EXPECT_EQ(p.resolve(), name);
  }
  EXPECT_NE(PicoStr::intern("Heading"), PicoStr::intern("heading"));
}

TEST(PicoStr, FirstRunTimeNameOfAProcessGets66) {
  // A fresh process, so that names interned by earlier tests do not count.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the exit status reaches the parent, so the checks are folded into one flag. "FirstName"
  // is interned twice before "SecondName", so 67 for the latter shows that the repeat used up no
  // id.
  EXPECT_EXIT(
      {
        PicoStr first = PicoStr::intern("FirstName");
        bool ok = first.raw() == 66 && PicoStr::intern("FirstName").raw() == 66 &&
                  PicoStr::intern("SecondName").raw() == 67 && first.resolve() == "FirstName";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PicoStr, ConcurrentInterningAgreesOnOneId) {
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread writes its own elements without a lock and
  // nothing reallocates; the joins make the results visible to the checks.
  std::vector<uint64_t> same(kThreads), own(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      same[t] = PicoStr::intern("Shared By All Threads").raw();
      own[t] = PicoStr::intern("Thread " + std::to_string(t)).raw();
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(same[t], same[0]);
  EXPECT_EQ(std::set<uint64_t>(own.begin(), own.end()).size(), size_t{kThreads});
  for (int t = 0; t < kThreads; t++) {
    EXPECT_EQ(PicoStr::intern("Thread " + std::to_string(t)).raw(), own[t]);
  }
}

TEST(PicoStr, ConstantRejectsNamesWithoutAFixedForm) {
  const std::string tail =
      " you can add an exception to compiler/runel-utils/include/runel/utils/pico.h to intern "
      "longer strings.";
  // Outside a constant expression the rejection happens at run time, so it can be observed as the
  // death of a child process.
  EXPECT_DEATH((void)PicoStr::constant("abcdefghijklm"),
               testing::HasSubstr("failed to compile-time intern string \"abcdefghijklm\". the "
                                  "maximum auto-internible string length is 12." +
                                  tail));
  // Seven characters pass the length limit, so it is the capital letter that is refused.
  EXPECT_DEATH((void)PicoStr::constant("Heading"),
               testing::HasSubstr("failed to compile-time intern string \"Heading\". can only "
                                  "auto-intern the chars 'a'-'z', '1'-'4', and '-'." +
                                  tail));

  // The message is cut at 512 bytes: the 38-byte lead-in leaves room for 474 letters.
  const std::string lead = "failed to compile-time intern string \"";
  const std::string long_name(600, 'a');
  EXPECT_DEATH((void)PicoStr::constant(long_name),
               testing::AllOf(testing::HasSubstr(lead + std::string(474, 'a') + "\n"),
                              testing::Not(testing::HasSubstr(std::string(475, 'a')))));
}

TEST(PicoStr, HashEqualityAndFormsUseTheNumber) {
  PicoStr a = PicoStr::intern("ab");
  StableHasher expected;
  expected.write_u64(a.raw());
  EXPECT_EQ(hash128(a), expected.finish128());

  // The second "ab" has the same number as the first and collapses into it, leaving two elements.
  std::unordered_set<PicoStr> set = {a, PicoStr::intern("ab"), PicoStr::intern("h5")};
  EXPECT_EQ(set.size(), 2u);
  // The order is that of the numbers: a fixed id sorts before every inline name.
  EXPECT_LT(PicoStr::intern("h5"), PicoStr::intern("a"));

  PicoStr quoted = PicoStr::intern("say \"hi\"\n");
  EXPECT_EQ(quoted.debug(), "\"say \\\"hi\\\"\\n\"");
  std::ostringstream out;
  // A PicoStr streams in its quoted debug form, while the resolved name and what it dereferences
  // to stream as bare text.
  out << a << ' ' << a.resolve() << ' ' << *PicoStr::intern("h5").resolve();
  EXPECT_EQ(out.str(), "\"ab\" ab h5");

  // A resolved inline name owns its bytes, so it survives copies.
  ResolvedPicoStr copy = PicoStr::intern("abc").resolve();
  ResolvedPicoStr again = copy;
  EXPECT_EQ(again, "abc");
  EXPECT_EQ(again, copy);
}

}  // namespace pico_test
}  // namespace runel
