/*
 * Checks which highlight tag a syntax node gets, from its kind alone, from its parent, and from
 * its neighbours in a whole document. Small tables cover single nodes; larger ones pair a source
 * text with a hand-built tree and the tags expected at chosen nodes, and the tree must spell the
 * source before its tags are compared. A shorter table then repeats some of those sources on trees
 * from the parser, so a failure there alone points to a change in tree shape. The last test runs a
 * very long field chain to catch recursion.
 */
#include "runel/syntax/highlight.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "linked_test_util.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/parser.h"

namespace runel {
namespace highlight_test {

using namespace tree_test;
using H = HighlightTag;
using Tag = std::optional<HighlightTag>;

// Numbers and scope strings are written out rather than computed, so reordering the tags or
// renaming a scope fails here. Both directions of the byte form are checked for each tag, which
// shows that no two tags share a byte.
TEST(HighlightTag, NumbersAndScopeNames) {
  struct Case {
    HighlightTag tag;
    uint8_t number;
    const char* scope;
  };
  const Case cases[] = {
      {H::Comment, 0, "comment.runel"},
      {H::Punctuation, 1, "punctuation.runel"},
      {H::Escape, 2, "constant.character.escape.runel"},
      {H::Strong, 3, "markup.bold.runel"},
      {H::Emph, 4, "markup.italic.runel"},
      {H::Link, 5, "markup.underline.link.runel"},
      {H::Raw, 6, "markup.raw.runel"},
      {H::Label, 7, "entity.name.label.runel"},
      {H::Ref, 8, "markup.other.reference.runel"},
      {H::Heading, 9, "markup.heading.runel"},
      {H::ListMarker, 10, "punctuation.definition.list.runel"},
      {H::ListTerm, 11, "markup.list.term.runel"},
      {H::MathDelimiter, 12, "punctuation.definition.math.runel"},
      {H::MathOperator, 13, "keyword.operator.math.runel"},
      {H::MathPunctuation, 14, "punctuation.math.runel"},
      {H::Keyword, 15, "keyword.runel"},
      {H::Operator, 16, "keyword.operator.runel"},
      {H::Number, 17, "constant.numeric.runel"},
      {H::String, 18, "string.quoted.double.runel"},
      {H::Function, 19, "entity.name.function.runel"},
      {H::Interpolated, 20, "meta.interpolation.runel"},
      {H::Error, 21, "invalid.runel"},
  };
  // A tag added without a row here stops the build, so the loop below covers the full set.
  static_assert(std::size(cases) == HighlightTag::kCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    EXPECT_EQ(c.tag.to_u8(), c.number);
    EXPECT_EQ(c.tag.scope_name(), c.scope);
    EXPECT_EQ(HighlightTag::to_byte(c.tag), c.number);
    EXPECT_EQ(HighlightTag::from_byte(c.number), Tag(c.tag));
  }
  // No tag is stored as 22, the first number after the tags 0 to 21. A new tag would take that
  // number and push the empty value up by one, so bytes kept from before would change meaning.
  EXPECT_EQ(HighlightTag::to_byte(std::nullopt), 22);
  EXPECT_EQ(HighlightTag::from_byte(22), std::nullopt);
  EXPECT_EQ(H(H::MathOperator).debug_name(), "MathOperator");
}

// Kinds whose tag does not depend on where they stand, and the fallbacks of the rules that look at
// the parent, each node taken as a root.
TEST(Highlight, ByKindAlone) {
  struct Case {
    SyntaxKind kind;
    // An empty value is an expectation of its own: the node must get no tag.
    Tag expected;
  };
  // The fallback rows differ from what the same kinds get inside a tree. A lone star is an
  // operator, but as the delimiter of strong text it has no tag; a lone underscore has none, but
  // inside a math attachment it is a math operator. Hash and identifier get nothing here because
  // their tags come from the nodes around them.
  const Case cases[] = {
      {K::Shebang, H::Comment},
      {K::LineComment, H::Comment},
      {K::BlockComment, H::Comment},
      {K::Linebreak, H::Escape},
      {K::Escape, H::Escape},
      {K::Shorthand, H::Escape},
      {K::MathShorthand, H::Escape},
      {K::Strong, H::Strong},
      {K::Emph, H::Emph},
      {K::Link, H::Link},
      {K::Raw, H::Raw},
      {K::Label, H::Label},
      {K::Ref, H::Ref},
      {K::Heading, H::Heading},
      {K::ListMarker, H::ListMarker},
      {K::EnumMarker, H::ListMarker},
      {K::TermMarker, H::ListMarker},
      {K::Dollar, H::MathDelimiter},
      {K::MathAlignPoint, H::MathOperator},
      {K::MathPrimes, H::MathOperator},
      {K::Hat, H::MathOperator},
      {K::Root, H::MathOperator},
      {K::LeftBrace, H::Punctuation},
      {K::RightBrace, H::Punctuation},
      {K::LeftBracket, H::Punctuation},
      {K::RightBracket, H::Punctuation},
      {K::Comma, H::Punctuation},
      {K::Semicolon, H::Punctuation},
      {K::Colon, H::Punctuation},
      {K::Dot, H::Punctuation},
      {K::Plus, H::Operator},
      {K::Minus, H::Operator},
      {K::EqEq, H::Operator},
      {K::ExclEq, H::Operator},
      {K::Lt, H::Operator},
      {K::LtEq, H::Operator},
      {K::Gt, H::Operator},
      {K::GtEq, H::Operator},
      {K::PlusEq, H::Operator},
      {K::HyphEq, H::Operator},
      {K::StarEq, H::Operator},
      {K::SlashEq, H::Operator},
      {K::Dots, H::Operator},
      {K::Arrow, H::Operator},
      {K::Not, H::Keyword},
      {K::None, H::Keyword},
      {K::Auto, H::Keyword},
      {K::Let, H::Keyword},
      {K::As, H::Keyword},
      {K::Bool, H::Keyword},
      {K::Int, H::Number},
      {K::Float, H::Number},
      {K::Numeric, H::Number},
      {K::Str, H::String},
      {K::MathIdent, H::Interpolated},
      // Fallbacks without a parent.
      {K::Slash, H::Operator},
      {K::Underscore, std::nullopt},
      {K::LeftParen, H::Punctuation},
      {K::RightParen, H::Punctuation},
      {K::Star, H::Operator},
      {K::Eq, H::Operator},
      {K::Markup, std::nullopt},
      {K::Hash, std::nullopt},
      {K::Ident, std::nullopt},
      // Kinds without a tag.
      {K::Text, std::nullopt},
      {K::Space, std::nullopt},
      {K::Parbreak, std::nullopt},
      {K::SmartQuote, std::nullopt},
      {K::HeadingMarker, std::nullopt},
      {K::RefMarker, std::nullopt},
      {K::RawDelim, std::nullopt},
      {K::MathText, std::nullopt},
      {K::Bang, std::nullopt},
      {K::Code, std::nullopt},
      {K::FuncCall, std::nullopt},
      {K::End, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.debug_name());
    // Every kind gets the same text "x", even kinds that normally have children, so a tag can come
    // only from the kind. Taken as a root, the node has no parent and no siblings to look at.
    SyntaxNode node = leaf(c.kind, "x");
    EXPECT_EQ(highlight(LinkedNode(node)), c.expected);
  }
  // An error node is built from a message and a text instead of a kind, so it is checked outside
  // the table.
  SyntaxNode error = SyntaxNode::error("unexpected", "?");
  EXPECT_EQ(highlight(LinkedNode(error)), Tag(H::Error));
}

// Operators whose tag depends on the parent they stand in.
TEST(Highlight, ByParent) {
  struct Case {
    SyntaxKind parent;
    SyntaxKind kind;
    Tag expected;
  };
  // Most kinds appear both under a parent that changes the tag and under one that leaves the
  // fallback. A slash is a math operator in a fraction and a plain operator in a binary
  // expression; a star or equals sign loses its tag where it marks strong text or a heading.
  // Parentheses count as math punctuation directly inside Math, but stay ordinary punctuation in
  // MathArgs, which belong to a call. Markup nested in plain markup has no tag, unlike the term of
  // a term item.
  const Case cases[] = {
      {K::MathFrac, K::Slash, H::MathOperator},
      {K::Binary, K::Slash, H::Operator},
      {K::MathAttach, K::Underscore, H::MathOperator},
      {K::Emph, K::Underscore, std::nullopt},
      {K::Math, K::LeftParen, H::MathPunctuation},
      {K::Math, K::RightParen, H::MathPunctuation},
      {K::Args, K::LeftParen, H::Punctuation},
      {K::MathArgs, K::RightParen, H::Punctuation},
      {K::Strong, K::Star, std::nullopt},
      {K::Binary, K::Star, H::Operator},
      {K::Heading, K::Eq, std::nullopt},
      {K::LetBinding, K::Eq, H::Operator},
      {K::Markup, K::Markup, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent.debug_name()) + " > " + std::string(c.kind.debug_name()));
    // The child is reached through its linked parent, since a node linked on its own would count
    // as a root and take the fallback. It has no siblings, so the parent's kind alone decides the
    // tag.
    SyntaxNode root = inner(c.parent, {leaf(c.kind, "x")});
    EXPECT_EQ(highlight(*LinkedNode(root).children().next()), c.expected);
  }
}

// Hand-built trees in the shapes the parser gives them; each case checks some of their nodes.
struct Expect {
  SyntaxKind kind;
  // The root counts as well: in "/ Term: description", Markup 0 is the whole document, Markup 1
  // the term and Markup 2 the description.
  size_t nth;  // among the nodes of that kind, in pre-order
  Tag tag;
};

// One source text with the tree it stands for and the tags to check in it. Nodes not listed in
// expects are not checked.
struct Document {
  const char* source;
  // Shown only in failure traces. It tells apart documents with the same source but different
  // trees, such as the nested and the flat form of "#a.b".
  const char* note;
  SyntaxNode tree;
  std::vector<Expect> expects;
};

// Runs each document in turn: first the text of the tree, then the tag of each listed node. The
// two traces name the document and the node, since the failing line is the same for all of them.
void check(const std::vector<Document>& documents) {
  for (const Document& doc : documents) {
    SCOPED_TRACE(std::string(doc.source) + " " + doc.note);
    // A typing slip in a hand-built tree would make the tags below meaningless, so this is fatal.
    // It returns from the whole function, which means the documents after it in the list are not
    // checked either.
    ASSERT_EQ(doc.tree.full_text(), doc.source);
    for (const Expect& e : doc.expects) {
      SCOPED_TRACE(std::string(e.kind.debug_name()) + " #" + std::to_string(e.nth));
      EXPECT_EQ(highlight(pick(doc.tree, e.kind, e.nth)), e.tag);
    }
  }
}

// Builds an argument list by putting parentheses around the given nodes, as children of the same
// Args node. An empty list gives "()". The vector is taken by value, so the insertions change only
// this function's copy.
SyntaxNode args(std::vector<SyntaxNode> inside) {
  inside.insert(inside.begin(), leaf(K::LeftParen, "("));
  inside.push_back(leaf(K::RightParen, ")"));
  return inner(K::Args, std::move(inside));
}

// Wraps a math body as a full document: markup, equation, dollar signs, and a Math node around the
// body. The body's parent is therefore Math, and Dollar 0 and Dollar 1 are the opening and closing
// signs.
SyntaxNode equation(SyntaxNode body) {
  return inner(K::Markup,
               {inner(K::Equation, {leaf(K::Dollar, "$"), inner(K::Math, {std::move(body)}), leaf(K::Dollar, "$")})});
}

// Delimiters of strong text and headings get no tag of their own; the tag sits on the node that
// encloses them. In a term item only the markup before the colon is a list term: Markup 1 in "/
// Term: description" has the tag and Markup 2 does not. The last document drops the colon, and the
// same Markup 1 then gets no tag, so its place after the marker is not enough.
TEST(Highlight, Markup) {
  check({
      {"*strong*",
       "",
       inner(K::Markup,
             {inner(K::Strong, {leaf(K::Star, "*"), inner(K::Markup, {leaf(K::Text, "strong")}), leaf(K::Star, "*")})}),
       {{K::Strong, 0, H::Strong}, {K::Star, 0, std::nullopt}, {K::Star, 1, std::nullopt}, {K::Text, 0, std::nullopt}}},
      {"= Title",
       "",
       inner(K::Markup, {inner(K::Heading, {leaf(K::HeadingMarker, "="), leaf(K::Space, " "),
                                            inner(K::Markup, {leaf(K::Text, "Title")})})}),
       {{K::Heading, 0, H::Heading}, {K::HeadingMarker, 0, std::nullopt}}},
      {"/ Term: description",
       "",
       inner(K::Markup, {inner(K::TermItem, {leaf(K::TermMarker, "/"), leaf(K::Space, " "),
                                             inner(K::Markup, {leaf(K::Text, "Term")}), leaf(K::Colon, ":"),
                                             leaf(K::Space, " "), inner(K::Markup, {leaf(K::Text, "description")})})}),
       {{K::TermMarker, 0, H::ListMarker},
        {K::Markup, 0, std::nullopt},
        {K::Markup, 1, H::ListTerm},
        {K::Colon, 0, H::Punctuation},
        {K::Markup, 2, std::nullopt}}},
      {"/ Term",
       "(no colon)",
       inner(K::Markup, {inner(K::TermItem, {leaf(K::TermMarker, "/"), leaf(K::Space, " "),
                                             inner(K::Markup, {leaf(K::Text, "Term")})})}),
       {{K::Markup, 1, std::nullopt}}},
  });
}

// A math identifier is a function only where it names what is called. In "$f(x)$" that is f, while
// x inside the arguments stays interpolated. In "$arrow.r(x)$" the call applies to the last part
// of the access, so r is the function and arrow is not. The final document has parentheses that
// group instead of call; their parent is Math, so they become math punctuation.
TEST(Highlight, Math) {
  check({
      {"$a/b$",
       "",
       equation(inner(K::MathFrac, {leaf(K::MathIdent, "a"), leaf(K::Slash, "/"), leaf(K::MathIdent, "b")})),
       {{K::Slash, 0, H::MathOperator},
        {K::Dollar, 0, H::MathDelimiter},
        {K::Dollar, 1, H::MathDelimiter},
        {K::MathIdent, 0, H::Interpolated},
        {K::Equation, 0, std::nullopt}}},
      {"$x_1$",
       "",
       equation(inner(K::MathAttach, {leaf(K::MathText, "x"), leaf(K::Underscore, "_"), leaf(K::MathText, "1")})),
       {{K::Underscore, 0, H::MathOperator}, {K::MathText, 0, std::nullopt}}},
      {"$f(x)$",
       "",
       equation(inner(K::MathCall,
                      {leaf(K::MathIdent, "f"), inner(K::MathArgs, {leaf(K::LeftParen, "("), leaf(K::MathIdent, "x"),
                                                                    leaf(K::RightParen, ")")})})),
       {{K::MathIdent, 0, H::Function}, {K::MathIdent, 1, H::Interpolated}, {K::LeftParen, 0, H::Punctuation}}},
      {"$arrow.r(x)$",
       "",
       equation(
           inner(K::MathCall,
                 {inner(K::MathFieldAccess, {leaf(K::MathIdent, "arrow"), leaf(K::Dot, "."), leaf(K::MathIdent, "r")}),
                  inner(K::MathArgs, {leaf(K::LeftParen, "("), leaf(K::MathText, "x"), leaf(K::RightParen, ")")})})),
       {{K::MathIdent, 0, H::Interpolated}, {K::MathIdent, 1, H::Function}}},
      {"$(a)/b$",
       "(a stripped group)",
       equation(inner(K::MathFrac, {inner(K::Math, {leaf(K::LeftParen, "("), inner(K::Math, {leaf(K::MathText, "a")}),
                                                    leaf(K::RightParen, ")")}),
                                    leaf(K::Slash, "/"), leaf(K::MathText, "b")})),
       {{K::LeftParen, 0, H::MathPunctuation}, {K::RightParen, 0, H::MathPunctuation}}},
  });
}

// The hash gets the tag of the first leaf of the expression after it: "let" makes it a keyword, an
// opening brace makes it punctuation, a string makes it a string. The later documents cover the
// ways this yields nothing: no next sibling, a space, a unary expression, and a content block
// whose bracket is an error node. In "#-1" the minus still has its operator tag, yet the hash does
// not take it over.
TEST(Highlight, HashTakesTheTagOfItsExpression) {
  check({
      {"#let x = 1",
       "",
       inner(K::Markup,
             {leaf(K::Hash, "#"),
              inner(K::LetBinding, {leaf(K::Let, "let"), leaf(K::Space, " "), leaf(K::Ident, "x"), leaf(K::Space, " "),
                                    leaf(K::Eq, "="), leaf(K::Space, " "), leaf(K::Int, "1")})}),
       {{K::Hash, 0, H::Keyword},
        {K::Let, 0, H::Keyword},
        {K::Ident, 0, std::nullopt},
        {K::Eq, 0, H::Operator},
        {K::Int, 0, H::Number}}},
      {"#{2 * 3}",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::CodeBlock, {leaf(K::LeftBrace, "{"),
                                              inner(K::Code, {inner(K::Binary, {leaf(K::Int, "2"), leaf(K::Space, " "),
                                                                                leaf(K::Star, "*"), leaf(K::Space, " "),
                                                                                leaf(K::Int, "3")})}),
                                              leaf(K::RightBrace, "}")})}),
       {{K::Hash, 0, H::Punctuation}, {K::Star, 0, H::Operator}, {K::Int, 1, H::Number}}},
      {"#\"s\"", "", inner(K::Markup, {leaf(K::Hash, "#"), leaf(K::Str, "\"s\"")}), {{K::Hash, 0, H::String}}},
      {"#", "(nothing follows)", inner(K::Markup, {leaf(K::Hash, "#")}), {{K::Hash, 0, std::nullopt}}},
      {"# x",
       "(markup follows)",
       inner(K::Markup, {leaf(K::Hash, "#"), leaf(K::Space, " "), leaf(K::Text, "x")}),
       {{K::Hash, 0, std::nullopt}}},
      {"#-1",
       "(not an expression a hash takes)",
       inner(K::Markup, {leaf(K::Hash, "#"), inner(K::Unary, {leaf(K::Minus, "-"), leaf(K::Int, "1")})}),
       {{K::Hash, 0, std::nullopt}, {K::Minus, 0, H::Operator}}},
      {"#[",
       "(an unclosed block has no leaf)",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::ContentBlock, {SyntaxNode::error("unclosed delimiter", "["), inner(K::Markup, {})})}),
       {{K::Hash, 0, std::nullopt}, {K::Error, 0, H::Error}}},
  });
}

// An identifier becomes a function when an argument list follows it directly, whether it opens
// with a parenthesis or a bracket, or when it names a closure. With a space before the parenthesis
// it does not, neither in markup nor in code, and a Parenthesized node after it does not count as
// arguments. Otherwise an identifier reached from a hash is interpolated, while one in arguments,
// parameters, a closure body, a code expression or an import path gets no tag.
TEST(Highlight, Identifiers) {
  // Identifiers are numbered across the whole tree, so nested ones shift the count. In "#let f(x)
  // = x" they are the name, the parameter and the body; in "#f(x).b" the argument x is Ident 1,
  // which makes the field b Ident 2. In "#a.b()" the hash is interpolated, not a function, because
  // its first leaf is a and only b is called.
  check({
      {"#f(x)",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"), inner(K::FuncCall, {leaf(K::Ident, "f"), args({leaf(K::Ident, "x")})})}),
       {{K::Hash, 0, H::Function},
        {K::Ident, 0, H::Function},
        {K::Ident, 1, std::nullopt},
        {K::LeftParen, 0, H::Punctuation},
        {K::RightParen, 0, H::Punctuation}}},
      {"#f (x)",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"), leaf(K::Ident, "f"), leaf(K::Space, " "), leaf(K::Text, "(x)")}),
       {{K::Hash, 0, H::Interpolated}, {K::Ident, 0, H::Interpolated}}},
      {"#f[a]",
       "",
       inner(K::Markup,
             {leaf(K::Hash, "#"),
              inner(K::FuncCall, {leaf(K::Ident, "f"),
                                  inner(K::Args, {inner(K::ContentBlock, {leaf(K::LeftBracket, "["),
                                                                          inner(K::Markup, {leaf(K::Text, "a")}),
                                                                          leaf(K::RightBracket, "]")})})})}),
       {{K::Hash, 0, H::Function}, {K::Ident, 0, H::Function}, {K::LeftBracket, 0, H::Punctuation}}},
      {"#a.b",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::FieldAccess, {leaf(K::Ident, "a"), leaf(K::Dot, "."), leaf(K::Ident, "b")})}),
       {{K::Hash, 0, H::Interpolated},
        {K::Ident, 0, H::Interpolated},
        {K::Ident, 1, H::Interpolated},
        {K::Dot, 0, H::Punctuation}}},
      {"#a.b()",
       "",
       inner(K::Markup,
             {leaf(K::Hash, "#"),
              inner(K::FuncCall,
                    {inner(K::FieldAccess, {leaf(K::Ident, "a"), leaf(K::Dot, "."), leaf(K::Ident, "b")}), args({})})}),
       {{K::Hash, 0, H::Interpolated}, {K::Ident, 0, H::Interpolated}, {K::Ident, 1, H::Function}}},
      {"#a.b",
       "(flat: the field follows its target's tag)",
       inner(K::Markup, {leaf(K::Hash, "#"), leaf(K::Ident, "a"), leaf(K::Dot, "."), leaf(K::Ident, "b")}),
       {{K::Ident, 1, H::Interpolated}}},
      {"#let f(x) = x",
       "",
       inner(K::Markup,
             {leaf(K::Hash, "#"),
              inner(K::LetBinding,
                    {leaf(K::Let, "let"), leaf(K::Space, " "),
                     inner(K::Closure,
                           {leaf(K::Ident, "f"),
                            inner(K::Params, {leaf(K::LeftParen, "("), leaf(K::Ident, "x"), leaf(K::RightParen, ")")}),
                            leaf(K::Space, " "), leaf(K::Eq, "="), leaf(K::Space, " "), leaf(K::Ident, "x")})})}),
       {{K::Ident, 0, H::Function}, {K::Ident, 1, std::nullopt}, {K::Ident, 2, std::nullopt}}},
      {"#f(x).b",
       "(a field of a call)",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::FieldAccess, {inner(K::FuncCall, {leaf(K::Ident, "f"), args({leaf(K::Ident, "x")})}),
                                                leaf(K::Dot, "."), leaf(K::Ident, "b")})}),
       {{K::Hash, 0, H::Function}, {K::Ident, 0, H::Function}, {K::Ident, 2, H::Interpolated}}},
      {"f (x)",
       "(arguments not attached)",
       inner(K::Code, {inner(K::FuncCall, {leaf(K::Ident, "f"), leaf(K::Space, " "), args({leaf(K::Ident, "x")})})}),
       {{K::Ident, 0, std::nullopt}}},
      {"a(1)",
       "(the parenthesis opens no arguments)",
       inner(K::Code, {leaf(K::Ident, "a"), inner(K::Parenthesized, {leaf(K::LeftParen, "("), leaf(K::Int, "1"),
                                                                     leaf(K::RightParen, ")")})}),
       {{K::Ident, 0, std::nullopt}}},
      {"a / b",
       "",
       inner(K::Code, {inner(K::Binary, {leaf(K::Ident, "a"), leaf(K::Space, " "), leaf(K::Slash, "/"),
                                         leaf(K::Space, " "), leaf(K::Ident, "b")})}),
       {{K::Slash, 0, H::Operator}, {K::Ident, 0, std::nullopt}, {K::Ident, 1, std::nullopt}}},
      {"#import \"m\": a.b",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::ModuleImport,
                               {leaf(K::Import, "import"), leaf(K::Space, " "), leaf(K::Str, "\"m\""),
                                leaf(K::Colon, ":"), leaf(K::Space, " "),
                                inner(K::ImportItems, {inner(K::ImportItemPath, {leaf(K::Ident, "a"), leaf(K::Dot, "."),
                                                                                 leaf(K::Ident, "b")})})})}),
       {{K::Hash, 0, H::Keyword}, {K::Str, 0, H::String}, {K::Ident, 0, std::nullopt}, {K::Ident, 1, std::nullopt}}},
  });
}

// An identifier standing directly in a show rule is a function on either side of the colon:
// heading as the selector, template as what is applied. If the selector is a field access, only
// its last name counts, so in "#show a.b: x" the tags go to b and x but not to a. Names inside a
// closure are not touched by this rule; both "it" identifiers stay without a tag.
TEST(Highlight, ShowRules) {
  check({
      {"#show heading: it => it",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"),
                         inner(K::ShowRule, {leaf(K::Show, "show"), leaf(K::Space, " "), leaf(K::Ident, "heading"),
                                             leaf(K::Colon, ":"), leaf(K::Space, " "),
                                             inner(K::Closure, {inner(K::Params, {leaf(K::Ident, "it")}),
                                                                leaf(K::Space, " "), leaf(K::Arrow, "=>"),
                                                                leaf(K::Space, " "), leaf(K::Ident, "it")})})}),
       {{K::Hash, 0, H::Keyword},
        {K::Show, 0, H::Keyword},
        {K::Ident, 0, H::Function},
        {K::Colon, 0, H::Punctuation},
        {K::Ident, 1, std::nullopt},
        {K::Arrow, 0, H::Operator},
        {K::Ident, 2, std::nullopt}}},
      {"#show: template",
       "",
       inner(K::Markup, {leaf(K::Hash, "#"), inner(K::ShowRule, {leaf(K::Show, "show"), leaf(K::Colon, ":"),
                                                                 leaf(K::Space, " "), leaf(K::Ident, "template")})}),
       {{K::Ident, 0, H::Function}}},
      {"#show a.b: x",
       "(the selector is a field access)",
       inner(K::Markup,
             {leaf(K::Hash, "#"),
              inner(K::ShowRule, {leaf(K::Show, "show"), leaf(K::Space, " "),
                                  inner(K::FieldAccess, {leaf(K::Ident, "a"), leaf(K::Dot, "."), leaf(K::Ident, "b")}),
                                  leaf(K::Colon, ":"), leaf(K::Space, " "), leaf(K::Ident, "x")})}),
       {{K::Ident, 0, std::nullopt}, {K::Ident, 1, H::Function}, {K::Ident, 2, H::Function}}},
  });
}

// The same rules on the parser's own trees.
TEST(Highlight, ParsedDocuments) {
  struct Case {
    const char* source;
    SyntaxKind kind;
    size_t nth;
    Tag expected;
  };
  // Each source also appears in a hand-built document above with the same expected tags. If a row
  // fails here while its counterpart passes, the parser gives a different tree from the one
  // written by hand.
  const Case cases[] = {
      {"#let x = 1", K::Hash, 0, H::Keyword},
      {"#let x = 1", K::Ident, 0, std::nullopt},
      {"#let x = 1", K::Eq, 0, H::Operator},
      {"#let x = 1", K::Int, 0, H::Number},
      {"#f(x)", K::Ident, 0, H::Function},
      {"#f(x)", K::Hash, 0, H::Function},
      {"#f (x)", K::Ident, 0, H::Interpolated},
      {"#f (x)", K::Hash, 0, H::Interpolated},
      {"#a.b", K::Ident, 1, H::Interpolated},
      {"#a.b()", K::Ident, 1, H::Function},
      {"*strong*", K::Star, 0, std::nullopt},
      {"*strong*", K::Strong, 0, H::Strong},
      {"#{2 * 3}", K::Star, 0, H::Operator},
      {"= Title", K::HeadingMarker, 0, std::nullopt},
      {"= Title", K::Heading, 0, H::Heading},
      {"$a/b$", K::Slash, 0, H::MathOperator},
      {"$x_1$", K::Underscore, 0, H::MathOperator},
      {"/ Term: description", K::Markup, 1, H::ListTerm},
      {"/ Term: description", K::TermMarker, 0, H::ListMarker},
      {"#show heading: it => it", K::Ident, 0, H::Function},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::string(c.kind.debug_name()));
    // The source is parsed again for each row, even when the row before used the same text, so
    // rows can be added or moved freely.
    SyntaxNode root = parse(c.source);
    EXPECT_EQ(highlight(pick(root, c.kind, c.nth)), c.expected);
  }
}

TEST(Highlight, LongFieldChainsDoNotRecurse) {
  // The field of an access steps back to the identifier it is accessed on; a chain as long as the
  // input must not turn that into stack depth.
  std::string text = "#a";
  // Gives 50001 identifiers joined by dots, about 100 kB of text. One stack frame per step back
  // along such a chain could exhaust the stack.
  for (int i = 0; i < 50000; i++) text += ".a";
  SyntaxNode root = parse(text);
  LinkedNode linked(root);
  // The last identifier is the farthest from the hash, so its tag needs the longest walk back.
  std::optional<LinkedNode> last = linked.rightmost_leaf();
  // Fatal, because the lines below dereference the optional.
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->kind(), SyntaxKind::Ident);
  // The same answer as for the field in "#a.b": length must not change the tag, and giving up
  // after some number of steps would fail here.
  EXPECT_EQ(highlight(*last), HighlightTag::Interpolated);
}

}  // namespace highlight_test
}  // namespace runel
