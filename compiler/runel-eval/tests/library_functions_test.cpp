// Library functions and modules as documents call them: bytes, case, placeholder text, `sys` and
// the texts of modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"

namespace runel {
namespace library_functions_test {

using test_support::check_reprs;

// Negative indices count from the end, so with four bytes -1 reads the last one, 0, while -5 lands
// one step before the first and fails. A `default` takes the place of the out-of-bounds error, as
// `none` does for index 4. The two extreme indices must fail with the index reported as written,
// so adding the length may not wrap. The smallest integer is spelled as a subtraction because its
// digits without the sign do not fit a signed 64-bit integer.
TEST(BytesMethods, LengthAndIndexing) {
  check_reprs(
      "/bytes-index.rnl",
      {
          {"bytes(\"ab\").len()", "2"},
          {"bytes(()).len()", "0"},
          {"bytes(\"ab\").at(5)",
           "error: byte index out of bounds (index: 5, len: 2) and no default value was specified"},
          {"let b = bytes((123, 160, 22, 0)); (b.at(0), b.at(-1), b.at(4, default: none))", "(123, 0, none)"},
          {"bytes((123, 160, 22, 0)).at(-5)",
           "error: byte index out of bounds (index: -5, len: 4) and no default value was specified"},
          {"bytes((1,)).at(9223372036854775807)",
           "error: byte index out of bounds (index: 9223372036854775807, len: 1) and no default value was specified"},
          {"bytes((1,)).at(-9223372036854775807 - 1)",
           "error: byte index out of bounds (index: -9223372036854775808, len: 1) and no default value was specified"},
          {"repr(bytes(range(12)))", "\"bytes(12)\""},
      });
}

// A start equal to the length is valid and gives empty bytes, while 5 on four bytes is an error.
// An end before the start also gives empty bytes: `slice(2, count: -1)` ends at 2 - 1 = 1. In the
// last row 1 + 9223372036854775807 does not fit in 64 bits, and the message must show the largest
// integer, not a wrapped negative one.
TEST(BytesMethods, Slicing) {
  check_reprs(
      "/bytes-slice.rnl",
      {
          {"let b = bytes((123, 160, 22, 0)); (b.slice(1) == bytes((160, 22, 0)), b.slice(1, 3) == bytes((160, 22)),"
           " b.slice(1, count: 2) == bytes((160, 22)), b.slice(-2) == bytes((22, 0)))",
           "(true, true, true, true)"},
          {"let b = bytes((123, 160, 22, 0)); (b.slice(3, 1).len(), b.slice(4).len(), b.slice(2, count: -1).len())",
           "(0, 0, 0)"},
          // `end` wins over `count`; a negative sum counts from the end; none is no end.
          {"let b = bytes((123, 160, 22, 0)); (b.slice(1, 3, count: 1) == bytes((160, 22)),"
           " b.slice(0, count: -1) == bytes((123, 160, 22)), b.slice(0, none) == b)",
           "(true, true, true)"},
          {"bytes((1, 2, 3, 4)).slice(5)", "error: byte index out of bounds (index: 5, len: 4)"},
          {"bytes((1, 2)).slice(0, -3)", "error: byte index out of bounds (index: -3, len: 2)"},
          {"bytes((1, 2)).slice(1, count: 9223372036854775807)",
           "error: byte index out of bounds (index: 9223372036854775807, len: 2)"},
      });
}

// A string turns into its UTF-8 bytes, so the single character "é" has length 2. Array items
// outside 0 to 255 are refused instead of being cut down to a byte, and an item of the wrong type
// gets a different error from one out of range.
TEST(BytesMethods, Construction) {
  check_reprs("/bytes-construct.rnl", {
                                          {"bytes(\"é\").len()", "2"},
                                          {"bytes(bytes(\"ab\")) == bytes(\"ab\")", "true"},
                                          {"bytes((1, 256))", "error: number must be between 0 and 255"},
                                          {"bytes((1, -1))", "error: number must be between 0 and 255"},
                                          {"bytes((1, \"a\"))", "error: expected integer, found string"},
                                          {"bytes(1)", "error: expected string, array, or bytes, found integer"},
                                      });
}

// Uppercasing may lengthen the text: the six letters of "straße" become seven, so a mapping of one
// character to one character would fail here. `lorem(0)` is empty without a full stop, while one
// or two words end in one. Comparing two calls with the same count requires the placeholder text
// to be repeatable.
TEST(TextFunctions, CaseAndPlaceholderText) {
  check_reprs("/text-functions.rnl", {
                                         {"upper(\"straße\")", "\"STRASSE\""},
                                         {"lower(\"ABC\")", "\"abc\""},
                                         {"upper(1)", "error: expected string or content, found integer"},
                                         {"lower()", "error: missing argument: text"},
                                         {"(lorem(0), lorem(1), lorem(2))", "(\"\", \"Lorem.\", \"Lorem ipsum.\")"},
                                         {"lorem(-1)", "error: number must be at least zero"},
                                         {"lorem(5, 6)", "error: unexpected argument"},
                                         {"lorem(words: 2)", "error: the argument `words` is positional"},
                                         {"lorem(30) == lorem(30)", "true"},
                                     });
}

// With more numbers than counters the pattern is used again, so "1." applied to 1 and 2 gives
// "1.2.". With no numbers the text before the counter goes away with it and the suffix stays,
// leaving ")" of "(1)". Zero has no letter, so the pattern "a" falls back to the digit. A function
// in place of a pattern gets the numbers as separate arguments, hence a count of 2.
TEST(ModelFunctions, Numbering) {
  check_reprs("/numbering.rnl", {
                                    {"numbering(\"1.\", 1, 2)", "\"1.2.\""},
                                    {"numbering(\"(1)\")", "\")\""},
                                    {"numbering((..nums) => nums.len(), 4, 5)", "2"},
                                    {"numbering(\"1\", -1)", "error: number must be at least zero"},
                                    {"numbering(\"xyz\", 1)", "error: invalid numbering pattern"},
                                    {"numbering(\"a\", 0)", "\"0\""},
                                });
}

TEST(SysModule, VersionThenInputs) {
  check_reprs("/sys.rnl", {
                              {"sys.version == version(0, 15, 0)", "true"},
                              {"sys.inputs", "(:)"},
                              {"repr(sys)", "\"<module sys>\""},
                              {"repr(calc)", "\"<module calc>\""},
                          });
  const Binding* sys = test_support::test_library().global().scope().get("sys");
  // `get` returns a pointer, and the assertion ends the test here rather than letting the loop
  // below dereference null.
  ASSERT_NE(sys, nullptr);
  std::vector<std::string> names;
  // Names are collected in the scope's iteration order and compared as a vector, so swapping the
  // two definitions fails the test just as a missing one does.
  for (const auto& [name, binding] : sys->value().as<Module>().scope()) names.push_back(name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"version", "inputs"}));
  // A module without a name leaves out the space as well as the name in its representation.
  EXPECT_EQ(Module::anonymous(Scope()).repr(), "<module>");
}

// The evaluator's tests link no colour profile: converting a CMYK colour must stop with a message
// that names the missing part, never answer some other colour.
TEST(ColorFunctionsDeathTest, CmykWithoutTheColourProfileNamesThePart) {
  // The statement runs in a child process, so its abort does not end the test program. The second
  // argument is a pattern searched for in what the child writes to standard error, so part of the
  // message is enough.
  EXPECT_DEATH(test_support::CodeRun("/cmyk-unlinked.rnl", "cmyk(10%, 20%, 30%, 40%).to-hex()").repr(),
               "does not link runel-color-profile");
}

}  // namespace library_functions_test
}  // namespace runel
