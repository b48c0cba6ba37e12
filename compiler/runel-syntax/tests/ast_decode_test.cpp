/*
 * Decodes leaf text and small node shapes through the typed views of ast.h and compares the
 * results with tables of expected values: strings, escapes, numbers, labels, comments, operators
 * and the names that bare imports bind. No parser takes part. L and N assemble a node directly,
 * view casts it to the wanted type, and the accessor under test runs on that view, so malformed
 * text can be fed in as easily as valid text. Most tables therefore hold failing input too and pin
 * the fallback it gives. A node has to outlive the views on it, which is why the loops keep it in
 * a local.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runel/syntax/ast.h"

namespace runel {
namespace ast_decode_test {

using K = SyntaxKind;

// Kind and text are paired without a check, so a leaf such as K::Int with the text "0x" can be
// built. The cases for failed decoding depend on that.
SyntaxNode L(SyntaxKind kind, std::string_view text) { return SyntaxNode::leaf(kind, SharedString(text)); }
SyntaxNode N(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return SyntaxNode::inner(kind, std::move(children));
}

// Precondition: the kind of node must be one that T accepts, because the cast result is
// dereferenced without a test.
template <class T>
T view(const SyntaxNode& node) {
  return *T::from_untyped(node);
}

TEST(AstDecode, StringEscapes) {
  struct Case {
    std::string_view literal;
    std::string_view content;
  } cases[] = {
      {R"("")", ""},
      {R"("plain é")", "plain é"},
      {R"("a\\b\"c")", "a\\b\"c"},
      {R"("\n\r\t")", "\n\r\t"},
      {R"("\u{41}\u{1F600}")", "A\U0001F600"},
      {R"("\u{e9}x")", "éx"},
      // A missing closing brace still yields the character.
      {R"("\u{41")", "A"},
      {R"("\u{41x")", "Ax"},
      {R"("\u{}")", R"(\u{})"},
      {R"("\u{D800}")", R"(\u{D800})"},
      {R"("\u{110000}")", R"(\u{110000})"},
      {R"("\u{100000000}")", R"(\u{100000000})"},
      {R"("\u{zz}")", R"(\u{zz})"},
      {R"("\u41")", R"(\u41)"},
      {R"("\q")", R"(\q)"},
      {R"("\é")", R"(\é)"},
      {R"("a\")", R"(a\)"},
  };
  for (const Case& c : cases) {
    // The assertions of a loop share one source line, so the trace is what tells which case
    // failed.
    SCOPED_TRACE(c.literal);
    SyntaxNode node = L(K::Str, c.literal);
    EXPECT_EQ(view<ast::Str>(node).get(), c.content);
  }
}

// Both inputs begin with a quote but lack a separate closing one. In the first, a single byte
// would have to serve as opening and closing quote at once. The second ends in é, which is two
// bytes in UTF-8, so its last byte is the tail of a character and no quote. EXPECT_DEATH runs the
// call in a child process and matches the message against its error output.
TEST(AstDecodeDeathTest, StringWithoutQuotesStops) {
  SyntaxNode one_byte = L(K::Str, "\"");
  EXPECT_DEATH(view<ast::Str>(one_byte).get(), "string literal must be quoted");
  SyntaxNode wide_end = L(K::Str, "\"é");
  EXPECT_DEATH(view<ast::Str>(wide_end).get(), "string literal must be quoted");
}

TEST(AstDecode, EscapeCharacters) {
  struct Case {
    std::string_view text;
    char32_t c;
  } cases[] = {
      {R"(\#)", U'#'},          {R"(\n)", U'n'},           {R"(\é)", U'é'},
      {R"(\u{1F600})", U'\U0001F600'}, {R"(\u{41)", U'A'}, {R"(\u{D800})", U'\0'},
      {R"(\u{110000})", U'\0'}, {R"(\u{})", U'\0'},        {R"(\u{FFFFFFFFF})", U'\0'},
      {R"(\u)", U'u'},          {"\\", U'\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::Escape, c.text);
    EXPECT_EQ(view<ast::Escape>(node).get(), c.c);
  }
  // Text with no leading backslash ends the process instead of giving the U+0000 fallback.
  SyntaxNode bad = L(K::Escape, "x");
  EXPECT_DEATH(view<ast::Escape>(bad).get(), "escape sequence must start with a backslash");
}

// Prefixes count only in lower case: 0x1F is 1*16+15 = 31, while 0X1F fails. A leading zero alone
// does not switch the base, so 007 is decimal 7. One above INT64_MAX fails in either base instead
// of wrapping to a negative number. A failure gives 0, so a caller cannot tell it from a literal 0
// by the value.
TEST(AstDecode, Integers) {
  struct Case {
    std::string_view text;
    int64_t value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"0x1F", 31},
      {"0xff", 255},
      {"0o17", 15},
      {"0b101", 5},
      {"007", 7},
      {"999999999999999", 999999999999999},
      {"1000000000000000", 1000000000000000},
      {"9223372036854775807", INT64_MAX},
      {"0x7fffffffffffffff", INT64_MAX},
      // Failures decode to 0.
      {"9223372036854775808", 0},
      {"0x8000000000000000", 0},
      {"0x", 0},
      {"0X1F", 0},
      {"0B1", 0},
      {"0b102", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::Int, c.text);
    EXPECT_EQ(view<ast::Int>(node).get(), c.value);
  }
}

// Results out of range go to the nearest end instead of failing: 123456789e302 is about 1.2e310,
// above the largest double, and becomes infinity, while 0.0000001e-320 is 1e-327, below the
// smallest subnormal, and becomes 0. The value 1e-310 is subnormal and must survive.
// 9007199254740993 is 2^53+1, which no double holds, so it rounds to the even neighbour ending in
// 992.
TEST(AstDecode, Floats) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    double value;
  } cases[] = {
      {"1.5", 1.5},  {"12.", 12.0},      {".5", 0.5},   {"1e3", 1000.0}, {"1E-3", 0.001}, {"2.5e+2", 250.0},
      {"0.1", 0.1},  {"1e999", kInf},    {"1e-999", 0.0}, {"123456789e302", kInf}, {"0.0000001e-320", 0.0},
      {"1e-310", 1e-310}, {"1e", 0.0}, {"abc", 0.0},       {"", 0.0},     {"1.5x", 0.0},
      // Digit runs, short and too long for an exact integer on the way.
      {"3", 3.0}, {"007", 7.0}, {"999999999999999", 999999999999999.0},
      {"12345678901234567890", 12345678901234567890.0}, {"9007199254740993", 9007199254740992.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::Float, c.text);
    // The comparison is exact, with no tolerance, so decoding has to produce the same double as
    // the C++ literal. Infinity compares equal to itself.
    EXPECT_EQ(view<ast::Float>(node).get(), c.value);
  }
}

// The number must end where the unit starts, although an exponent and em share a letter: 1e2em is
// 1e2 followed by em, hence 100, whereas 1.5em has no exponent. A suffix without a number, as in
// "pt", gives the value 0 and keeps its unit.
TEST(AstDecode, NumericsAndUnits) {
  using U = ast::NumericUnit;
  struct Case {
    std::string_view text;
    double value;
    U unit;
  } cases[] = {
      {"12pt", 12, U::Pt},    {"2.5mm", 2.5, U::Mm}, {"1cm", 1, U::Cm},   {"3in", 3, U::In},
      {"1.5rad", 1.5, U::Rad}, {"90deg", 90, U::Deg}, {"1.5em", 1.5, U::Em}, {"2fr", 2, U::Fr},
      {"50%", 50, U::Percent}, {"1e2em", 100, U::Em},
      // Any other suffix counts as a percentage.
      {"12px", 12, U::Percent}, {"1", 1, U::Percent}, {"pt", 0, U::Pt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::Numeric, c.text);
    auto [value, unit] = view<ast::Numeric>(node).get();
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(unit, c.unit);
  }
}

TEST(AstDecode, SmallLiterals) {
  SyntaxNode yes = L(K::Bool, "true");
  SyntaxNode no = L(K::Bool, "false");
  EXPECT_TRUE(view<ast::Bool>(yes).get());
  EXPECT_FALSE(view<ast::Bool>(no).get());

  // Repeated angle brackets are stripped too, so <<a>> and <a> name the same label. Text without
  // brackets is returned unchanged.
  struct LabelCase {
    std::string_view text;
    std::string_view name;
  } labels[] = {{"<intro>", "intro"}, {"<<a>>", "a"}, {"<>", ""}, {"a", "a"}};
  for (const LabelCase& c : labels) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::Label, c.text);
    EXPECT_EQ(view<ast::Label>(node).get(), c.name);
  }

  // More than one leading @ is removed, so @@fig refers to fig. A reference without a marker child
  // has an empty target.
  SyntaxNode ref = N(K::Ref, {L(K::RefMarker, "@@fig")});
  EXPECT_EQ(view<ast::Ref>(ref).target(), "fig");
  SyntaxNode no_marker = N(K::Ref, {});
  EXPECT_EQ(view<ast::Ref>(no_marker).target(), "");

  SyntaxNode double_quote = L(K::SmartQuote, "\"");
  SyntaxNode single_quote = L(K::SmartQuote, "'");
  EXPECT_TRUE(view<ast::SmartQuote>(double_quote).double_());
  EXPECT_FALSE(view<ast::SmartQuote>(single_quote).double_());

  struct CommentCase {
    SyntaxKind kind;
    std::string_view text;
    std::string_view content;
  } comments[] = {
      {K::LineComment, "// hi", " hi"}, {K::LineComment, "//", ""},   {K::LineComment, "x", "x"},
      {K::BlockComment, "/* a */", " a "}, {K::BlockComment, "/**/", ""}, {K::BlockComment, "/*/", "/*/"},
      {K::BlockComment, "/* open", "/* open"},
  };
  for (const CommentCase& c : comments) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(c.kind, c.text);
    // The view has to follow the kind of the case, since a line comment node does not cast to
    // BlockComment.
    auto text = c.kind == K::LineComment ? view<ast::LineComment>(node).text() : view<ast::BlockComment>(node).text();
    EXPECT_EQ(text, c.content);
  }
}

// Being a block takes a long enough opening delimiter together with a line break in the trimmed
// text. One backtick with a newline is inline, and three backticks with only spaces are inline as
// well. U+2028 counts as a line break. Without a delimiter child even an existing RawLang child is
// not reported as the language.
TEST(AstDecode, RawLanguageAndBlock) {
  struct Case {
    const char* name;
    SyntaxNode node;
    std::optional<std::string> lang;
    bool block;
  } cases[] = {
      {"inline", N(K::Raw, {L(K::RawDelim, "`"), L(K::Text, "a"), L(K::RawDelim, "`")}), std::nullopt, false},
      {"inline over lines",
       N(K::Raw, {L(K::RawDelim, "`"), L(K::Text, "a"), L(K::RawTrimmed, "\n"), L(K::Text, "b"), L(K::RawDelim, "`")}),
       std::nullopt, false},
      {"empty", N(K::Raw, {L(K::RawDelim, "`"), L(K::RawDelim, "`")}), std::nullopt, false},
      {"block",
       N(K::Raw, {L(K::RawDelim, "```"), L(K::RawLang, "rust"), L(K::RawTrimmed, "\n"), L(K::Text, "fn main() {}"),
                  L(K::RawTrimmed, "\n"), L(K::RawDelim, "```")}),
       "rust", true},
      {"block on one line", N(K::Raw, {L(K::RawDelim, "```"), L(K::RawTrimmed, " "), L(K::Text, "x"),
                                       L(K::RawTrimmed, " "), L(K::RawDelim, "```")}),
       std::nullopt, false},
      {"line separator",
       N(K::Raw, {L(K::RawDelim, "````"), L(K::RawLang, "py"), L(K::RawTrimmed, "\u2028"), L(K::RawDelim, "````")}),
       "py", true},
      {"no delimiter", N(K::Raw, {L(K::RawLang, "rs"), L(K::RawTrimmed, "\n")}), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto raw = view<ast::Raw>(c.node);
    auto lang = raw.lang();
    // The language view is turned into an owned string so that a missing language and a different
    // one can be compared in one step.
    EXPECT_EQ(lang ? std::optional<std::string>(lang->get().str()) : std::nullopt, c.lang);
    EXPECT_EQ(raw.block(), c.block);
  }
}

TEST(AstDecode, HeadingDepthAndEnumNumbers) {
  // The depth is the length of the marker but at least 1, so an empty or absent marker still gives
  // a usable heading level.
  struct HeadingCase {
    std::vector<SyntaxNode> children;
    size_t depth;
  } headings[] = {
      {{L(K::HeadingMarker, "==="), N(K::Markup, {})}, 3},
      {{L(K::HeadingMarker, "="), N(K::Markup, {})}, 1},
      {{L(K::HeadingMarker, ""), N(K::Markup, {})}, 1},
      {{N(K::Markup, {})}, 1},
  };
  for (const HeadingCase& c : headings) {
    SyntaxNode node = N(K::Heading, c.children);
    EXPECT_EQ(view<ast::Heading>(node).depth(), c.depth);
  }

  // One leading plus and the trailing dots are dropped, and the rest must be plain digits that fit
  // in 64 bits: +3. gives 3, +-3. gives nothing, and one above UINT64_MAX gives nothing instead of
  // wrapping. A marker that does not parse is passed over, so x. followed by 7. yields 7.
  struct EnumCase {
    std::vector<std::string_view> markers;
    std::optional<uint64_t> number;
  } enums[] = {
      {{"12."}, 12},
      {{"+"}, std::nullopt},
      {{"1.."}, 1},
      {{"+3."}, 3},
      {{"..."}, std::nullopt},
      {{"a."}, std::nullopt},
      {{"+-3."}, std::nullopt},
      {{"18446744073709551615."}, UINT64_MAX},
      {{"18446744073709551616."}, std::nullopt},
      {{"x.", "7."}, 7},
      {{}, std::nullopt},
  };
  for (const EnumCase& c : enums) {
    std::vector<SyntaxNode> children;
    for (std::string_view m : c.markers) children.push_back(L(K::EnumMarker, m));
    SyntaxNode node = N(K::EnumItem, children);
    SCOPED_TRACE(node.full_text().str());
    EXPECT_EQ(view<ast::EnumItem>(node).number(), c.number);
  }
}

// Markup and math have separate tables, and the same text can be known to one and unknown to the
// other: -> is an arrow only in math, and -- is a dash only in markup. Unknown text gives U+0000.
TEST(AstDecode, Shorthands) {
  struct Case {
    bool math;
    std::string_view text;
    char32_t c;
  } cases[] = {
      {false, "...", U'\u2026'}, {false, "~", U'\u00A0'},  {false, "-", U'\u2212'},  {false, "--", U'\u2013'},
      {false, "---", U'\u2014'}, {false, "-?", U'\u00AD'}, {false, "->", U'\0'},     {true, "->", U'\u2192'},
      {true, "*", U'\u2217'},    {true, "::=", U'\u2A74'}, {true, "<==>", U'\u27FA'}, {true, "[|", U'\u27E6'},
      {true, "||", U'\u2016'},   {true, "<~~", U'\u2B33'}, {true, "--", U'\0'},      {true, "", U'\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.math) {
      SyntaxNode node = L(K::MathShorthand, c.text);
      EXPECT_EQ(view<ast::MathShorthand>(node).get(), c.c);
    } else {
      SyntaxNode node = L(K::Shorthand, c.text);
      EXPECT_EQ(view<ast::Shorthand>(node).get(), c.c);
    }
  }
}

// Number covers more than the ASCII digits: digits of other scripts, letter-like numerals such as
// the Roman twelve, and fractions count as well. Empty text falls to Character.
TEST(AstDecode, MathTextAndRoots) {
  using MK = ast::MathTextKind::Kind;
  struct Case {
    std::string_view text;
    MK kind;
  } cases[] = {
      {"12", MK::Number}, {"x", MK::Character}, {"", MK::Character}, {"\u0663", MK::Number} /* Arabic-Indic 3 */,
      {"\u216B", MK::Number} /* Roman twelve */, {"\u00BD", MK::Number} /* one half */, {"\u03B1", MK::Character},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode node = L(K::MathText, c.text);
    ast::MathTextKind kind = view<ast::MathText>(node).get();
    EXPECT_EQ(kind.kind, c.kind);
    EXPECT_EQ(kind.text, c.text);
  }

  // The index comes from the root sign itself: U+221B is the cube root and U+221C the fourth root.
  // The plain square root sign has no index, which is kept apart from an index of 2.
  struct RootCase {
    std::vector<SyntaxNode> children;
    std::optional<uint8_t> index;
  } roots[] = {
      {{L(K::Root, "\u221B"), L(K::MathText, "x")}, 3},
      {{L(K::Root, "\u221C"), L(K::MathText, "x")}, 4},
      {{L(K::Root, "\u221A"), L(K::MathText, "x")}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const RootCase& c : roots) {
    SyntaxNode node = N(K::MathRoot, c.children);
    EXPECT_EQ(view<ast::MathRoot>(node).index(), c.index);
    // The case without children has no radicand text to compare, so only its index is checked.
    if (!c.children.empty()) {
      EXPECT_EQ(view<ast::MathRoot>(node).radicand().to_untyped().full_text(), "x");
    }
  }
}

// The operator leaves are built with empty text, so the operator has to be derived from their
// kind. Star is no unary operator and falls back to Pos.
TEST(AstDecode, Operators) {
  struct UnaryCase {
    SyntaxKind op;
    ast::UnaryOp expected;
  } unaries[] = {{K::Plus, ast::UnaryOp::Pos}, {K::Minus, ast::UnaryOp::Neg}, {K::Not, ast::UnaryOp::Not},
                 {K::Star, ast::UnaryOp::Pos}};
  for (const UnaryCase& c : unaries) {
    SCOPED_TRACE(c.op.debug_name());
    SyntaxNode node = N(K::Unary, {L(c.op, ""), L(K::Ident, "x")});
    EXPECT_EQ(view<ast::Unary>(node).op(), c.expected);
    EXPECT_EQ(view<ast::Unary>(node).expr().to_untyped().full_text(), "x");
  }

  using B = ast::BinaryOp;
  // NotIn is spelled with two tokens, so Not has to be remembered until In follows. Not alone
  // gives the fallback Add, as does a node without an operator. A space ahead of the operator is
  // skipped.
  struct BinaryCase {
    std::vector<SyntaxKind> ops;
    B expected;
  } binaries[] = {
      {{K::Plus}, B::Add},        {{K::Minus}, B::Sub},        {{K::Star}, B::Mul},       {{K::Slash}, B::Div},
      {{K::And}, B::And},         {{K::Or}, B::Or},            {{K::EqEq}, B::Eq},        {{K::ExclEq}, B::Neq},
      {{K::Lt}, B::Lt},           {{K::LtEq}, B::Leq},         {{K::Gt}, B::Gt},          {{K::GtEq}, B::Geq},
      {{K::Eq}, B::Assign},       {{K::In}, B::In},            {{K::PlusEq}, B::AddAssign}, {{K::HyphEq}, B::SubAssign},
      {{K::StarEq}, B::MulAssign}, {{K::SlashEq}, B::DivAssign}, {{K::Not, K::In}, B::NotIn}, {{K::Not}, B::Add},
      {{}, B::Add},               {{K::Space, K::Minus}, B::Sub},
  };
  for (const BinaryCase& c : binaries) {
    std::vector<SyntaxNode> children = {L(K::Ident, "a")};
    for (SyntaxKind op : c.ops) children.push_back(L(op, ""));
    children.push_back(L(K::Ident, "b"));
    SyntaxNode node = N(K::Binary, children);
    SCOPED_TRACE(static_cast<int>(c.expected));
    EXPECT_EQ(view<ast::Binary>(node).op(), c.expected);
  }

  // Higher numbers bind tighter. Neg at 7 stands above Mul at 6, while Not at 4 stands level with
  // the comparison NotIn and below Sub at 5.
  EXPECT_EQ(ast::precedence(ast::UnaryOp::Neg), 7);
  EXPECT_EQ(ast::precedence(ast::UnaryOp::Not), 4);
  EXPECT_EQ(ast::precedence(B::Mul), 6);
  EXPECT_EQ(ast::precedence(B::Sub), 5);
  EXPECT_EQ(ast::precedence(B::NotIn), 4);
  EXPECT_EQ(ast::precedence(B::And), 3);
  EXPECT_EQ(ast::precedence(B::Or), 2);
  EXPECT_EQ(ast::precedence(B::DivAssign), 1);
  EXPECT_EQ(ast::assoc(B::Assign), ast::Assoc::Right);
  EXPECT_EQ(ast::assoc(B::Sub), ast::Assoc::Left);
  // As a single kind, Not maps only to the unary operator; NotIn can be found only by looking at
  // two children, as Binary::op() does.
  EXPECT_EQ(ast::binary_op_from_kind(K::Not), std::nullopt);
  EXPECT_EQ(ast::unary_op_from_kind(K::Not), ast::UnaryOp::Not);
}

TEST(AstDecode, BareImportNames) {
  using E = ast::BareImportError;
  SyntaxNode import_kw = L(K::Import, "import");
  // A case with a bound name leaves error at its default, and the loop does not read it then.
  struct Case {
    const char* name;
    SyntaxNode source;
    std::optional<std::string> bound;
    E error;
  } cases[] = {
      {"ident", L(K::Ident, "utils"), "utils", {}},
      {"field access", N(K::FieldAccess, {L(K::Ident, "a"), L(K::Dot, "."), L(K::Ident, "b")}), "b", {}},
      {"path", L(K::Str, R"("chapters/intro.rnl")"), "intro", {}},
      {"hyphenated", L(K::Str, R"("my-mod.rnl")"), "my-mod", {}},
      {"no extension", L(K::Str, R"("lib")"), "lib", {}},
      {"trailing slash", L(K::Str, R"("dir/sub/")"), "sub", {}},
      {"dot component", L(K::Str, R"("a/.")"), "a", {}},
      {"escaped", L(K::Str, R"("\u{61}.rnl")"), "a", {}},
      {"package", L(K::Str, R"("@preview/pkg:1.0.0")"), "pkg", {}},
      {"package foo", L(K::Str, R"("@preview/foo:1.0.0")"), "foo", {}},
      {"bad package", L(K::Str, R"("@preview/foo")"), std::nullopt, E::BadPackageSpec},
      {"bare at", L(K::Str, R"("@")"), std::nullopt, E::BadPackageSpec},
      {"digit stem", L(K::Str, R"("1intro.rnl")"), std::nullopt, E::NotIdentifier},
      {"two dots", L(K::Str, R"("a.b.rnl")"), std::nullopt, E::NotIdentifier},
      {"hidden file", L(K::Str, R"(".hidden")"), std::nullopt, E::NotIdentifier},
      {"empty", L(K::Str, R"("")"), std::nullopt, E::NotIdentifier},
      {"root", L(K::Str, R"("/")"), std::nullopt, E::NotIdentifier},
      {"parent", L(K::Str, R"("a/..")"), std::nullopt, E::NotIdentifier},
      {"call", N(K::FuncCall, {L(K::Ident, "f"), N(K::Args, {})}), std::nullopt, E::NotStatic},
      {"int", L(K::Int, "1"), std::nullopt, E::NotStatic},
      {"no source", L(K::Star, "*"), std::nullopt, E::NotStatic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntaxNode node = N(K::ModuleImport, {import_kw, c.source});
    auto name = view<ast::ModuleImport>(node).bare_name();
    // ASSERT stops the test before value() or error() is read from a result of the other sort; the
    // remaining cases are then not run.
    if (c.bound) {
      ASSERT_TRUE(name.is_ok());
      EXPECT_EQ(name.value(), *c.bound);
    } else {
      ASSERT_TRUE(name.is_err());
      EXPECT_EQ(name.error(), c.error);
    }
  }
}

}  // namespace ast_decode_test
}  // namespace runel
