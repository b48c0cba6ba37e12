// Math parsing: attachments, fractions, roots, factorials, groups, calls and their arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_util.h"
#include "runel/syntax/parser.h"

namespace runel {
namespace parser_math_test {

using parser_test::error_messages;
using parser_test::expect_lossless;

using Case = parser_test::ShapeCase;

// Binds the shared shape checker to parse_math, so a row pairs a math source text with the tree
// dump expected for it, rooted at Math. Taking a span lets each test pass its local array whatever
// its length, so adding a row needs no count to be updated.
void check_shapes(std::span<const Case> cases) { parser_test::check_shapes(parse_math, cases); }

// The rows pin down binding. One subscript and one superscript share a single MathAttach in source
// order, but a repeated script nests to the right: `a_b_c` is a with the subscript `b_c`.
// Fractions nest to the left, so `a/b/c` is `(a/b)/c`, and scripts bind tighter than the slash, so
// `a_i/b` has `a_i` as its numerator.
TEST(ParserMath, AttachmentsAndFractions) {
  // Two spaces of indentation stand for one tree level, and a leaf shows its text in quotes.
  // Whitespace gets no row of its own, yet it can change the tree: `x!` is grouped in an inner
  // Math, while `x !` leaves two siblings.
  const Case cases[] = {
      {"a_b^c", "Math\n  MathAttach\n    MathText \"a\"\n    Underscore \"_\"\n    MathText \"b\"\n    Hat \"^\"\n"
                "    MathText \"c\"\n"},
      {"a^c_b", "Math\n  MathAttach\n    MathText \"a\"\n    Hat \"^\"\n    MathText \"c\"\n    Underscore \"_\"\n"
                "    MathText \"b\"\n"},
      {"a_b_c", "Math\n  MathAttach\n    MathText \"a\"\n    Underscore \"_\"\n    MathAttach\n      MathText \"b\"\n"
                "      Underscore \"_\"\n      MathText \"c\"\n"},
      {"a'_b", "Math\n  MathAttach\n    MathText \"a\"\n    MathPrimes \"'\"\n    Underscore \"_\"\n    MathText \"b\"\n"},
      // The primes of the subscript stop in front of the outer base's superscript.
      {"a_b'^c", "Math\n  MathAttach\n    MathText \"a\"\n    Underscore \"_\"\n    MathAttach\n      MathText \"b\"\n"
                 "      MathPrimes \"'\"\n    Hat \"^\"\n    MathText \"c\"\n"},
      {"a/b/c", "Math\n  MathFrac\n    MathFrac\n      MathText \"a\"\n      Slash \"/\"\n      MathText \"b\"\n"
                "    Slash \"/\"\n    MathText \"c\"\n"},
      {"a_i/b", "Math\n  MathFrac\n    MathAttach\n      MathText \"a\"\n      Underscore \"_\"\n      MathText \"i\"\n"
                "    Slash \"/\"\n    MathText \"b\"\n"},
      {"(a+b)/c", "Math\n  MathFrac\n    Math\n      LeftParen \"(\"\n      Math\n        MathText \"a\"\n"
                  "        MathText \"+\"\n        MathText \"b\"\n      RightParen \")\"\n    Slash \"/\"\n"
                  "    MathText \"c\"\n"},
      // Brackets are kept: only parentheses are stripped from an operand.
      {"[a]/2", "Math\n  MathFrac\n    MathDelimited\n      MathText \"[\"\n      Math\n        MathText \"a\"\n"
                "      MathText \"]\"\n    Slash \"/\"\n    MathText \"2\"\n"},
      {"√(x)", "Math\n  MathRoot\n    Root \"√\"\n    Math\n      LeftParen \"(\"\n      Math\n        MathText \"x\"\n"
               "      RightParen \")\"\n"},
      {"x!", "Math\n  Math\n    MathText \"x\"\n    MathText \"!\"\n"},
      {"x !", "Math\n  MathText \"x\"\n  MathText \"!\"\n"},
  };
  check_shapes(cases);
}

// What stands in front of a group decides whether the two are joined. The letter in `a(x)` is
// wrapped together with its group in an inner Math, whereas the digit in `2(x)` stays a sibling.
// `fg[x]` is joined the same way without becoming a MathCall, and the space in `fg (x)` prevents
// both a call and a join.
TEST(ParserMath, GroupsAndGroupedApplications) {
  // A matched pair gives MathDelimited with its content in a nested Math. Without a closer, `(a`
  // falls back to a plain Math in which the parenthesis is ordinary text.
  const Case cases[] = {
      {"[|x|]", "Math\n  MathDelimited\n    MathShorthand \"[|\"\n    Math\n      MathText \"x\"\n"
                "    MathShorthand \"|]\"\n"},
      // Any closer closes any opener; an unclosed group is no error.
      {"(a]", "Math\n  MathDelimited\n    MathText \"(\"\n    Math\n      MathText \"a\"\n    MathText \"]\"\n"},
      {"(a", "Math\n  Math\n    MathText \"(\"\n    MathText \"a\"\n"},
      {")", "Math\n  MathText \")\"\n"},
      {"a(x)", "Math\n  Math\n    MathText \"a\"\n    MathDelimited\n      MathText \"(\"\n      Math\n"
               "        MathText \"x\"\n      MathText \")\"\n"},
      {"2(x)", "Math\n  MathText \"2\"\n  MathDelimited\n    MathText \"(\"\n    Math\n      MathText \"x\"\n"
               "    MathText \")\"\n"},
      {"fg (x)", "Math\n  MathIdent \"fg\"\n  MathDelimited\n    MathText \"(\"\n    Math\n      MathText \"x\"\n"
                 "    MathText \")\"\n"},
      {"fg[x]", "Math\n  Math\n    MathIdent \"fg\"\n    MathDelimited\n      MathText \"[\"\n      Math\n"
                "        MathText \"x\"\n      MathText \"]\"\n"},
  };
  check_shapes(cases);
}

// A parenthesis directly behind a multi-letter identifier or a field access opens MathArgs, with
// separators kept as flat leaves, so the semicolon in `mat(1, 2; 3, 4)` builds no row node. A `#`
// switches to code, hence FuncCall and Args there.
TEST(ParserMath, CallsAndArguments) {
  // A single-piece argument stands bare, several pieces are wrapped in Math, and an empty argument
  // in front of a comma is an empty Math. In `fg(,)` nothing is added behind the comma.
  const Case cases[] = {
      {"fg(x)", "Math\n  MathCall\n    MathIdent \"fg\"\n    MathArgs\n      LeftParen \"(\"\n      MathText \"x\"\n"
                "      RightParen \")\"\n"},
      {"fg(a b)", "Math\n  MathCall\n    MathIdent \"fg\"\n    MathArgs\n      LeftParen \"(\"\n      Math\n"
                  "        MathText \"a\"\n        MathText \"b\"\n      RightParen \")\"\n"},
      {"fg(,)", "Math\n  MathCall\n    MathIdent \"fg\"\n    MathArgs\n      LeftParen \"(\"\n      Math\n"
                "      Comma \",\"\n      RightParen \")\"\n"},
      {"mat(1, 2; 3, 4)", "Math\n  MathCall\n    MathIdent \"mat\"\n    MathArgs\n      LeftParen \"(\"\n"
                          "      MathText \"1\"\n      Comma \",\"\n      MathText \"2\"\n      Semicolon \";\"\n"
                          "      MathText \"3\"\n      Comma \",\"\n      MathText \"4\"\n      RightParen \")\"\n"},
      {"fg(size: 2, ..xs)", "Math\n  MathCall\n    MathIdent \"fg\"\n    MathArgs\n      LeftParen \"(\"\n      Named\n"
                            "        Ident \"size\"\n        Colon \":\"\n        MathText \"2\"\n      Comma \",\"\n"
                            "      Spread\n        Dots \"..\"\n        MathIdent \"xs\"\n      RightParen \")\"\n"},
      {"arrow.r(x)", "Math\n  MathCall\n    MathFieldAccess\n      MathIdent \"arrow\"\n      Dot \".\"\n"
                     "      MathIdent \"r\"\n    MathArgs\n      LeftParen \"(\"\n      MathText \"x\"\n"
                     "      RightParen \")\"\n"},
      {"#f(x)", "Math\n  Hash \"#\"\n  FuncCall\n    Ident \"f\"\n    Args\n      LeftParen \"(\"\n      Ident \"x\"\n"
                "      RightParen \")\"\n"},
  };
  check_shapes(cases);
}

TEST(ParserMath, Errors) {
  struct ErrorCase {
    const char* text;
    std::vector<std::string> errors;
  } cases[] = {
      {"fg(x: 1, x: 2)", {"duplicate argument: x"}},
      {"fg(x: )", {"expected expression"}},
      {"fg(x", {"unclosed delimiter"}},
      {"fg(_: 1)", {"expected identifier, found underscore"}},
      {"_a", {"unexpected underscore"}},
      {"a_", {"expected expression"}},
      {"a $", {"unexpected dollar sign"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse_math(c.text);
    // Malformed input must still read back in full, so recovery may not drop text.
    expect_lossless(root, c.text);
    // Comparing whole lists also catches follow-up errors: `fg(x: )` must report its missing value
    // once and nothing else.
    EXPECT_EQ(error_messages(root), c.errors);
  }
}

// Each attachment nests its operand one level deeper. Past the limit the operands are skipped as
// errors, the single letters among them as much as the rest.
TEST(ParserMath, AttachmentChainsStopAtTheDepthLimit) {
  // Both script directions are covered, since repeating either one nests to the right.
  for (const char* link : {"a^", "x_"}) {
    SCOPED_TRACE(link);
    std::string text;
    for (int i = 0; i < 300; i++) text += link;
    // Gives the last link an operand; a text ending in a bare script, such as `a_`, is the case
    // that reports "expected expression".
    text += "b";
    SyntaxNode root = parse_math(text);
    expect_lossless(root, text);
    const std::vector<std::string> errors = error_messages(root);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(errors.empty());
    for (const std::string& message : errors) EXPECT_EQ(message, "maximum parsing depth exceeded");
  }
}

// Reaches math through the dollar signs of the other two entry points instead of parse_math. The
// second equation in the markup text sits behind a `#`, so it is entered as an embedded code
// expression.
TEST(ParserMath, EquationsInMarkupAndCode) {
  SyntaxNode markup = parse("$x^2$ and #$y$");
  EXPECT_TRUE(error_messages(markup).empty());
  // Finding the attachment shows that `x^2` was parsed as math and not kept as markup text.
  ASSERT_NE(parser_test::find_kind(markup, SyntaxKind::MathAttach), nullptr);
  SyntaxNode code = parse_code("$a/b$");
  // Must be fatal, because the next check indexes the first child.
  ASSERT_EQ(code.children().size(), 1u);
  EXPECT_EQ(code.children()[0].kind(), SyntaxKind::Equation);
  EXPECT_NE(parser_test::find_kind(code, SyntaxKind::MathFrac), nullptr);
}

}  // namespace parser_math_test
}  // namespace runel
