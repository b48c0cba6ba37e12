// Code parsing: expressions, parenthesized forms, bindings and patterns, statements and rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_util.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/parser.h"

namespace runel {
namespace parser_code_test {

using parser_test::dump;
using parser_test::error_hints;
using parser_test::error_messages;
using parser_test::expect_lossless;

using parser_test::ShapeCase;

// Binds the shared shape checker to parse_code, so the tables here hold bare code without a
// leading hash. The two-argument call goes to the helper in parser_test, not back to this
// function.
void check_shapes(std::span<const ShapeCase> cases) { parser_test::check_shapes(parse_code, cases); }

// One input with the messages its tree must hold. The lists are compared in full and in order, so
// an empty errors list states that the input is accepted, as for `(a.b, c) = (1, 2)`.
struct ErrorCase {
  const char* text;
  std::vector<std::string> errors;
  // Rows whose errors carry no hint leave this out. The empty list is still compared, so an
  // unexpected hint fails the row.
  std::vector<std::string> hints = {};
};

// Collects messages and hints from the tree as two separate lists, so a row does not say which
// error a hint belongs to.
void check_errors(std::span<const ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse_code(c.text);
    // Broken input gets the same check of tree against source as valid input: an error may not
    // cost any of the text.
    expect_lossless(root, c.text);
    // These checks are not fatal, so a wrong message hides neither a wrong hint nor the rows that
    // follow.
    EXPECT_EQ(error_messages(root), c.errors);
    EXPECT_EQ(error_hints(root), c.hints);
  }
}

// `a not in b` keeps Not and In as two neighbouring children of one Binary, so code that reads the
// operator cannot count on a single token between the operands.
TEST(ParserCode, PrecedenceAndAssociativity) {
  // A nested node is the part that was grouped first. `a - b - c` nests on the left, as (a - b) -
  // c, while `a = b = c` nests on the right. `not` binds looser than `==` and wraps the whole
  // comparison; field access binds tighter than unary minus, so `-a.b` negates the field.
  const ShapeCase cases[] = {
      {"1 + 2 * 3", "Code\n  Binary\n    Int \"1\"\n    Plus \"+\"\n    Binary\n      Int \"2\"\n      Star \"*\"\n      Int \"3\"\n"},
      {"a - b - c", "Code\n  Binary\n    Binary\n      Ident \"a\"\n      Minus \"-\"\n      Ident \"b\"\n    Minus \"-\"\n    Ident \"c\"\n"},
      {"a = b = c", "Code\n  Binary\n    Ident \"a\"\n    Eq \"=\"\n    Binary\n      Ident \"b\"\n      Eq \"=\"\n      Ident \"c\"\n"},
      {"not a == b", "Code\n  Unary\n    Not \"not\"\n    Binary\n      Ident \"a\"\n      EqEq \"==\"\n      Ident \"b\"\n"},
      {"-a.b", "Code\n  Unary\n    Minus \"-\"\n    FieldAccess\n      Ident \"a\"\n      Dot \".\"\n      Ident \"b\"\n"},
      {"a not in b", "Code\n  Binary\n    Ident \"a\"\n    Not \"not\"\n    In \"in\"\n    Ident \"b\"\n"},
      {"a or b and c", "Code\n  Binary\n    Ident \"a\"\n    Or \"or\"\n    Binary\n      Ident \"b\"\n      And \"and\"\n      Ident \"c\"\n"},
  };
  check_shapes(cases);
}

// These dumps leave out spaces and line breaks, yet they decide the shape. `f(x)` is a call, but
// `f (x)` is two expressions with an empty Error between them. A line break before `.y` continues
// the field access, while one before a plain `y` starts a new expression.
TEST(ParserCode, CallsFieldAccessesAndLineContinuation) {
  // Content blocks attached after the argument list join the same Args node: `f(x)[y][z]` is one
  // call with three arguments, not a chain of three calls.
  const ShapeCase cases[] = {
      {"f(x)[y][z]",
       "Code\n  FuncCall\n    Ident \"f\"\n    Args\n      LeftParen \"(\"\n      Ident \"x\"\n      RightParen \")\"\n"
       "      ContentBlock\n        LeftBracket \"[\"\n        Markup\n          Text \"y\"\n        RightBracket \"]\"\n"
       "      ContentBlock\n        LeftBracket \"[\"\n        Markup\n          Text \"z\"\n        RightBracket \"]\"\n"},
      {"f (x)", "Code\n  Ident \"f\"\n  Error \"\"\n  Parenthesized\n    LeftParen \"(\"\n    Ident \"x\"\n    RightParen \")\"\n"},
      {"{x\n.y}", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      FieldAccess\n        Ident \"x\"\n        Dot \".\"\n"
                  "        Ident \"y\"\n    RightBrace \"}\"\n"},
      {"{x\ny}", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      Ident \"x\"\n      Ident \"y\"\n    RightBrace \"}\"\n"},
      {"{ a; b }", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      Ident \"a\"\n      Semicolon \";\"\n      Ident \"b\"\n"
                   "    RightBrace \"}\"\n"},
      {"f(a: 1, ..b)", "Code\n  FuncCall\n    Ident \"f\"\n    Args\n      LeftParen \"(\"\n      Named\n        Ident \"a\"\n"
                       "        Colon \":\"\n        Int \"1\"\n      Comma \",\"\n      Spread\n        Dots \"..\"\n"
                       "        Ident \"b\"\n      RightParen \")\"\n"},
  };
  check_shapes(cases);
}

// An opening parenthesis does not tell what it begins. `(a)` is a group, a comma or a spread makes
// it an Array, and a colon makes it a Dict, with `(:)` as the empty one. An arrow after the
// closing parenthesis turns the list into Params, and an equals sign can turn it into a
// Destructuring.
TEST(ParserCode, ParenthesizedForms) {
  // An identifier before the colon gives Named, another key such as `1` gives Keyed. Assignment
  // has two node kinds: `(a) = 1` stays a Binary because its left side is a group, while `(a, b) =
  // ...` and `_ = x` become DestructAssignment.
  const ShapeCase cases[] = {
      {"()", "Code\n  Array\n    LeftParen \"(\"\n    RightParen \")\"\n"},
      {"(:)", "Code\n  Dict\n    LeftParen \"(\"\n    Colon \":\"\n    RightParen \")\"\n"},
      {"(a)", "Code\n  Parenthesized\n    LeftParen \"(\"\n    Ident \"a\"\n    RightParen \")\"\n"},
      {"(a,)", "Code\n  Array\n    LeftParen \"(\"\n    Ident \"a\"\n    Comma \",\"\n    RightParen \")\"\n"},
      {"(..a)", "Code\n  Array\n    LeftParen \"(\"\n    Spread\n      Dots \"..\"\n      Ident \"a\"\n    RightParen \")\"\n"},
      {"(a: 1)", "Code\n  Dict\n    LeftParen \"(\"\n    Named\n      Ident \"a\"\n      Colon \":\"\n      Int \"1\"\n"
                 "    RightParen \")\"\n"},
      {"(1: 2)", "Code\n  Dict\n    LeftParen \"(\"\n    Keyed\n      Int \"1\"\n      Colon \":\"\n      Int \"2\"\n"
                 "    RightParen \")\"\n"},
      {"x => x + 1", "Code\n  Closure\n    Params\n      Ident \"x\"\n    Arrow \"=>\"\n    Binary\n      Ident \"x\"\n"
                     "      Plus \"+\"\n      Int \"1\"\n"},
      {"_ => 1", "Code\n  Closure\n    Params\n      Underscore \"_\"\n    Arrow \"=>\"\n    Int \"1\"\n"},
      {"(x, y) => x", "Code\n  Closure\n    Params\n      LeftParen \"(\"\n      Ident \"x\"\n      Comma \",\"\n"
                      "      Ident \"y\"\n      RightParen \")\"\n    Arrow \"=>\"\n    Ident \"x\"\n"},
      {"(x: 1) => x", "Code\n  Closure\n    Params\n      LeftParen \"(\"\n      Named\n        Ident \"x\"\n"
                      "        Colon \":\"\n        Int \"1\"\n      RightParen \")\"\n    Arrow \"=>\"\n    Ident \"x\"\n"},
      {"(a, b) = (b, a)", "Code\n  DestructAssignment\n    Destructuring\n      LeftParen \"(\"\n      Ident \"a\"\n"
                          "      Comma \",\"\n      Ident \"b\"\n      RightParen \")\"\n    Eq \"=\"\n    Array\n"
                          "      LeftParen \"(\"\n      Ident \"b\"\n      Comma \",\"\n      Ident \"a\"\n      RightParen \")\"\n"},
      {"(a) = 1", "Code\n  Binary\n    Parenthesized\n      LeftParen \"(\"\n      Ident \"a\"\n      RightParen \")\"\n"
                  "    Eq \"=\"\n    Int \"1\"\n"},
      {"_ = x", "Code\n  DestructAssignment\n    Underscore \"_\"\n    Eq \"=\"\n    Ident \"x\"\n"},
  };
  check_shapes(cases);
}

// A closure inside a parameter default is parsed twice as a whole, then copied from the memo.
TEST(ParserCode, NestedClosuresReuseTheMemo) {
  // The part up to the outer closing parenthesis would also read as a dictionary with one entry,
  // whose value is the inner closure; only the arrow after it makes it a parameter list.
  const std::string text = "(f: (x) => (y) => x) => f";
  SyntaxNode root = parse_code(text);
  expect_lossless(root, text);
  EXPECT_TRUE(error_messages(root).empty());
  auto closure = ast::Closure::from_untyped(root.children()[0]);
  ASSERT_TRUE(closure.has_value());
  // The search starts at the parameters, since the outer closure is itself of the kind looked for.
  const SyntaxNode* inner = parser_test::find_kind(closure->params().to_untyped(), SyntaxKind::Closure);
  ASSERT_NE(inner, nullptr);
  // Compares the complete source text of the inner closure, so a copy that lost or repeated a node
  // would show here.
  EXPECT_EQ(inner->full_text().view(), "(x) => (y) => x");

  // Many nested closures stay fast: each level is parsed a bounded number of times.
  std::string deep;
  // Builds `(a0) => (a1) => ... (a199) => 0`. If each level parsed the rest twice, the work would
  // double 200 times over and the test would in effect not end. No time is measured; finishing at
  // all is the proof.
  for (int i = 0; i < 200; i++) deep += "(a" + std::to_string(i) + ") => ";
  deep += "0";
  SyntaxNode deep_root = parse_code(deep);
  expect_lossless(deep_root, deep);
  EXPECT_TRUE(error_messages(deep_root).empty());
}

// The first item sets what the others must be: after `a: 1` a bare `b` is refused, and after a
// bare `a` the pair `b: 1` is. Keys are compared by their text, so the identifier `a` and the
// string `"a"` count as the same key.
TEST(ParserCode, ExpressionErrors) {
  // Most rows expect one message for one mistake. `(1; 2)` gives two, because the semicolon cuts
  // the group short: the opening parenthesis is left unclosed and the later closing one has no
  // partner.
  const ErrorCase cases[] = {
      {"a not b", {"expected keyword `in`"}},
      {"x y", {"expected semicolon or line break"}},
      {"x <l>", {"expected semicolon or line break"},
       {"labels can only be applied in markup mode", "try wrapping your code in a markup block (`[ ]`)"}},
      {"a +", {"expected expression"}},
      {"_", {"expected expression, found underscore"}},
      {"(a: 1, \"a\": 2)", {"duplicate key: a"}},
      {"(a: 1, b)", {"expected named or keyed pair, found identifier"}},
      {"(a, b: 1)", {"expected expression, found named pair"}},
      {"f(a: 1, a: 2)", {"duplicate argument: a"}},
      {"f(1: 2)", {"expected identifier, found integer"}},
      {"{ a", {"unclosed delimiter"}},
      {"(1; 2)", {"unclosed delimiter", "unexpected closing paren"}},
      {"(a b)", {"expected comma"}},
      {"(,)", {"unexpected comma"}},
      {"f(x", {"unclosed delimiter"}},
  };
  check_errors(cases);
}

// A parenthesis attached to the name makes a function: in `let f(x) = x` the name, the parameters,
// the equals sign and the body all sit inside the Closure, and the LetBinding holds just `let` and
// that node. With a space, as in `let f (x) = 1`, the binding ends after `f` and the rest is a
// separate assignment behind an empty Error.
TEST(ParserCode, Bindings) {
  // A trailing comma changes the pattern: `(x)` stays Parenthesized, `(x,)` becomes a
  // Destructuring with one name. In `(a: b, _)` the Named node holds the key `a` first and the
  // pattern `b` second.
  const ShapeCase cases[] = {
      {"let x", "Code\n  LetBinding\n    Let \"let\"\n    Ident \"x\"\n"},
      {"let f(x) = x", "Code\n  LetBinding\n    Let \"let\"\n    Closure\n      Ident \"f\"\n      Params\n"
                       "        LeftParen \"(\"\n        Ident \"x\"\n        RightParen \")\"\n      Eq \"=\"\n"
                       "      Ident \"x\"\n"},
      {"let (x) = 1", "Code\n  LetBinding\n    Let \"let\"\n    Parenthesized\n      LeftParen \"(\"\n      Ident \"x\"\n"
                      "      RightParen \")\"\n    Eq \"=\"\n    Int \"1\"\n"},
      {"let (x,) = 1", "Code\n  LetBinding\n    Let \"let\"\n    Destructuring\n      LeftParen \"(\"\n      Ident \"x\"\n"
                       "      Comma \",\"\n      RightParen \")\"\n    Eq \"=\"\n    Int \"1\"\n"},
      {"let (..x) = 1", "Code\n  LetBinding\n    Let \"let\"\n    Destructuring\n      LeftParen \"(\"\n      Spread\n"
                        "        Dots \"..\"\n        Ident \"x\"\n      RightParen \")\"\n    Eq \"=\"\n    Int \"1\"\n"},
      {"let (a: b, _) = d", "Code\n  LetBinding\n    Let \"let\"\n    Destructuring\n      LeftParen \"(\"\n      Named\n"
                            "        Ident \"a\"\n        Colon \":\"\n        Ident \"b\"\n      Comma \",\"\n"
                            "      Underscore \"_\"\n      RightParen \")\"\n    Eq \"=\"\n    Ident \"d\"\n"},
      {"let f (x) = 1", "Code\n  LetBinding\n    Let \"let\"\n    Ident \"f\"\n  Error \"\"\n  Binary\n    Parenthesized\n"
                        "      LeftParen \"(\"\n      Ident \"x\"\n      RightParen \")\"\n    Eq \"=\"\n    Int \"1\"\n"},
  };
  check_shapes(cases);
}

// A plain `let x` may stand without a value, but a function or a destructuring may not, so `let
// f(x)` and `let (a, b)` both ask for the equals sign.
TEST(ParserCode, BindingErrors) {
  // Duplicates are judged by the names that get bound, not by the keys: `(a: b, a: c)` binds b and
  // c and passes, `(a: b, c: b)` binds b twice and fails. A field access may be the target of an
  // assignment but not of a `let`, which has to introduce a name.
  const ErrorCase cases[] = {
      {"let f(x)", {"expected equals sign"}},
      {"let (a, b)", {"expected equals sign"}},
      {"let (a, a) = p", {"duplicate binding: a"}},
      {"(x, x) => x", {"duplicate parameter: x"}},
      {"let (a, ..b, ..c) = p", {"only one destructuring sink is allowed"}},
      {"(..a, ..b) => a", {"only one argument sink is allowed"}},
      {"let (a: b, a: c) = d", {}},
      {"let (a: b, c: b) = d", {"duplicate binding: b"}},
      {"(a.b, c) = (1, 2)", {}},
      {"let (a.b, c) = p", {"expected pattern, found field access"}},
      {"let let = 1", {"expected pattern, found keyword `let`"},
       {"keyword `let` is not allowed as an identifier; try `let_` instead"}},
      // The name is first read as a pattern, whose error stands.
      {"let (1: x) = p", {"expected pattern, found integer"}},
      {"(1: x) => x", {"expected pattern, found integer"}},
      {"let ((a): x) = p", {"expected identifier, found group"}},
      {"let (a = p", {"unclosed delimiter", "unexpected equals sign", "expected equals sign"}},
      {"for (k, k) in d {}", {"duplicate binding: k"}},
      // Long lists: a name repeated from the first few and one repeated among the later ones.
      {"let (a, b, c, d, e, f, g, h, i, j, a, k, j) = p", {"duplicate binding: a", "duplicate binding: j"}},
      {"(a, b, c, d, e, f, g, h, i, j, h, j) => a", {"duplicate parameter: h", "duplicate parameter: j"}},
      {"f(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, a: 0, i: 0)",
       {"duplicate argument: a", "duplicate argument: i"}},
      {"(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, i: 0, b: 0)",
       {"duplicate key: i", "duplicate key: b"}},
  };
  // The order of the messages counts too. Duplicates are reported at the repeat, not at the first
  // use: in the last row `i` comes before `b`, although `b` was the earlier key. In `let (a = p`
  // the equals sign is reported as unexpected and then does not serve the binding, which therefore
  // misses its own.
  check_errors(cases);
}

// The guard of `set text(red) if x` belongs to the rule: `if` and `x` are children of the SetRule,
// with no Conditional around it. For `else if`, the second Conditional is a child of the first and
// follows its Else directly.
TEST(ParserCode, Rules) {
  // An empty Error marks a fault without taking text. In `set text (red)` it stands before Args,
  // which the rule still keeps; in `show heading` it stands before the Ident, so `heading` has the
  // place after the missing colon. In `for k, v in d {}` the comma itself turns into the Error.
  const ShapeCase cases[] = {
      {"set text(red) if x", "Code\n  SetRule\n    Set \"set\"\n    Ident \"text\"\n    Args\n      LeftParen \"(\"\n"
                             "      Ident \"red\"\n      RightParen \")\"\n    If \"if\"\n    Ident \"x\"\n"},
      {"set a.b(c)", "Code\n  SetRule\n    Set \"set\"\n    FieldAccess\n      Ident \"a\"\n      Dot \".\"\n"
                     "      Ident \"b\"\n    Args\n      LeftParen \"(\"\n      Ident \"c\"\n      RightParen \")\"\n"},
      {"set text (red)", "Code\n  SetRule\n    Set \"set\"\n    Ident \"text\"\n    Error \"\"\n    Args\n"
                         "      LeftParen \"(\"\n      Ident \"red\"\n      RightParen \")\"\n"},
      {"show heading: x => x", "Code\n  ShowRule\n    Show \"show\"\n    Ident \"heading\"\n    Colon \":\"\n"
                               "    Closure\n      Params\n        Ident \"x\"\n      Arrow \"=>\"\n      Ident \"x\"\n"},
      {"show: it", "Code\n  ShowRule\n    Show \"show\"\n    Colon \":\"\n    Ident \"it\"\n"},
      {"show heading", "Code\n  ShowRule\n    Show \"show\"\n    Error \"\"\n    Ident \"heading\"\n"},
      {"if a {} else if b {} else {}",
       "Code\n  Conditional\n    If \"if\"\n    Ident \"a\"\n    CodeBlock\n      LeftBrace \"{\"\n      Code\n"
       "      RightBrace \"}\"\n    Else \"else\"\n    Conditional\n      If \"if\"\n      Ident \"b\"\n      CodeBlock\n"
       "        LeftBrace \"{\"\n        Code\n        RightBrace \"}\"\n      Else \"else\"\n      CodeBlock\n"
       "        LeftBrace \"{\"\n        Code\n        RightBrace \"}\"\n"},
      {"{if a {}\nelse {}}", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      Conditional\n        If \"if\"\n"
                             "        Ident \"a\"\n        CodeBlock\n          LeftBrace \"{\"\n          Code\n"
                             "          RightBrace \"}\"\n        Else \"else\"\n        CodeBlock\n"
                             "          LeftBrace \"{\"\n          Code\n          RightBrace \"}\"\n    RightBrace \"}\"\n"},
      {"while x [y]", "Code\n  WhileLoop\n    While \"while\"\n    Ident \"x\"\n    ContentBlock\n"
                      "      LeftBracket \"[\"\n      Markup\n        Text \"y\"\n      RightBracket \"]\"\n"},
      {"for k, v in d {}", "Code\n  ForLoop\n    For \"for\"\n    Ident \"k\"\n    Error \",\"\n    Ident \"v\"\n"
                           "    In \"in\"\n    Ident \"d\"\n    CodeBlock\n      LeftBrace \"{\"\n      Code\n"
                           "      RightBrace \"}\"\n"},
      {"import m: a, b.c as d", "Code\n  ModuleImport\n    Import \"import\"\n    Ident \"m\"\n    Colon \":\"\n"
                                "    ImportItems\n      ImportItemPath\n        Ident \"a\"\n      Comma \",\"\n"
                                "      RenamedImportItem\n        ImportItemPath\n          Ident \"b\"\n"
                                "          Dot \".\"\n          Ident \"c\"\n        As \"as\"\n        Ident \"d\"\n"},
      {"import m: *", "Code\n  ModuleImport\n    Import \"import\"\n    Ident \"m\"\n    Colon \":\"\n    Star \"*\"\n"},
      {"import m: (a,\n b)", "Code\n  ModuleImport\n    Import \"import\"\n    Ident \"m\"\n    Colon \":\"\n"
                             "    LeftParen \"(\"\n    ImportItems\n      ImportItemPath\n        Ident \"a\"\n"
                             "      Comma \",\"\n      ImportItemPath\n        Ident \"b\"\n    RightParen \")\"\n"},
      {"import m as n", "Code\n  ModuleImport\n    Import \"import\"\n    Ident \"m\"\n    As \"as\"\n    Ident \"n\"\n"},
      {"include \"a.rnl\"", "Code\n  ModuleInclude\n    Include \"include\"\n    Str \"\"a.rnl\"\"\n"},
      {"{return\nx}", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      FuncReturn\n        Return \"return\"\n"
                      "      Ident \"x\"\n    RightBrace \"}\"\n"},
      {"return x", "Code\n  FuncReturn\n    Return \"return\"\n    Ident \"x\"\n"},
      {"{break; continue}", "Code\n  CodeBlock\n    LeftBrace \"{\"\n    Code\n      LoopBreak\n        Break \"break\"\n"
                            "      Semicolon \";\"\n      LoopContinue\n        Continue \"continue\"\n"
                            "    RightBrace \"}\"\n"},
  };
  // Two boundaries are easy to miss in the rows above. The parentheses of `import m: (a, b)` are
  // children of the ModuleImport and lie outside ImportItems. A line break after `return` ends it,
  // so in `{return\nx}` the `x` is an expression of its own.
  check_shapes(cases);
}

// Some inputs repeat malformed rows of the Rules test, whose dumps show where an Error stands but
// not its message.
TEST(ParserCode, RuleErrors) {
  // `set text` and `set text (red)` share a message, but only the second has a list that a hint
  // about the space can refer to. In `if a b` the `b` is not a block, so the conditional ends
  // without one, and `b` then counts as a second expression on the same line, which gives the
  // second error.
  const ErrorCase cases[] = {
      {"set text (red)", {"expected argument list"}, {"there may not be any spaces before the argument list"}},
      {"set text", {"expected argument list"}},
      {"set if(x)", {"expected identifier, found keyword `if`"},
       {"keyword `if` is not allowed as an identifier; try `if_` instead"}},
      {"show heading", {"expected colon"}},
      {"if a {} else", {"expected block"}},
      {"if a b", {"expected block", "expected semicolon or line break"}},
      {"for k, v in d {}", {"unexpected comma"}, {"destructuring patterns must be wrapped in parentheses"}},
      {"for x d {}", {"expected keyword `in`"}},
      {"import m: a b", {"expected comma"}},
      {"import m: 1", {"unexpected integer"}},
      {"import m: (a", {"unclosed delimiter"}},
      {"import m as let", {"expected identifier, found keyword `let`"},
       {"keyword `let` is not allowed as an identifier; try `let_` instead"}},
  };
  check_errors(cases);
}

// The shapes the typed views read.
TEST(ParserCode, TypedViewsReadTheShapes) {
  // One plain parameter and one with a default, so the list mixes an Ident with a Named node.
  SyntaxNode root = parse_code("let f(x, y: 2) = x + y");
  auto let = ast::LetBinding::from_untyped(root.children()[0]);
  ASSERT_TRUE(let.has_value());
  EXPECT_EQ(let->kind().kind(), ast::LetBindingKind::Kind::Closure);
  // The name lies inside the Closure node and not directly under the binding, so the view has to
  // look one level further down for it.
  ASSERT_TRUE(let->kind().closure_name().has_value());
  // For a function binding the init is the whole Closure, not the expression behind the equals
  // sign; that expression is the closure's body, checked below.
  auto init = let->init();
  ASSERT_TRUE(init.has_value());
  auto closure = ast::Closure::from_untyped(init->to_untyped());
  ASSERT_TRUE(closure.has_value());
  // The Params node also holds two parentheses and a comma. The typed range must pass over them,
  // so `(x, y: 2)` counts as 2.
  size_t params = 0;
  for (auto param : closure->params().children()) {
    (void)param;
    params++;
  }
  EXPECT_EQ(params, 2u);
  // The body is `x + y`, hence a Binary. A view that took the default value `2` by mistake would
  // find an Int.
  EXPECT_EQ(closure->body().to_untyped().kind(), SyntaxKind::Binary);

  SyntaxNode rule = parse_code("set text(red) if x");
  auto set = ast::SetRule::from_untyped(rule.children()[0]);
  ASSERT_TRUE(set.has_value());
  // The target stops before the argument list: `text`, not `text(red)`.
  EXPECT_EQ(set->target().to_untyped().full_text().view(), "text");
  EXPECT_TRUE(set->condition().has_value());

  SyntaxNode show = parse_code("show: it");
  auto show_rule = ast::ShowRule::from_untyped(show.children()[0]);
  ASSERT_TRUE(show_rule.has_value());
  // `it` stands after the colon and is what the rule applies. The view must report no selector
  // here and not take the first expression it finds.
  EXPECT_FALSE(show_rule->selector().has_value());
}

}  // namespace parser_code_test
}  // namespace runel
