/*
 * Checks how typed views sit on untyped syntax nodes: which kinds a view accepts, which child an
 * accessor picks, and what it hands back when that child is absent. Trees are assembled by hand
 * with L, N, ident and sp, then cast with view, and text_of, names and texts turn the results back
 * into strings for comparison. An absent required child shows up as a shared placeholder node,
 * recognised by its address, while an absent optional child shows up as an empty optional. Child
 * walks are tried forwards, backwards and with lookahead. A view refers to the node it was cast
 * from, so a node has to outlive the views on it.
 */
#include "runel/syntax/ast.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace runel {
namespace ast_test {

using K = SyntaxKind;

// The namespace ast_test keeps these helpers apart from functions of the same name and signature
// in other test files that are linked into the same program.
SyntaxNode L(SyntaxKind kind, std::string_view text) { return SyntaxNode::leaf(kind, SharedString(text)); }
// An empty list of children is allowed and builds an inner node without children, which the tests
// for defaults rely on.
SyntaxNode N(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return SyntaxNode::inner(kind, std::move(children));
}
SyntaxNode ident(std::string_view name) { return L(K::Ident, name); }
SyntaxNode sp() { return L(K::Space, " "); }

// Casts node to T and reports the kind of a node that does not cast. ADD_FAILURE is used because
// it works in a function that returns a value, where the fatal gtest macros do not compile.
// Precondition: node has a kind that T accepts, since v is dereferenced afterwards.
template <class T>
T view(const SyntaxNode& node) {
  auto v = T::from_untyped(node);
  if (!v) ADD_FAILURE() << "node of kind " << node.kind() << " does not cast";
  return *v;
}

// Joins the text of the whole subtree with nothing added in between, so a set rule built without
// space nodes reads "sett".
std::string text_of(const ast::Expr& expr) { return expr.to_untyped().full_text().str(); }

// Keeps the order of the input, so comparisons check the order of the bindings as well as their
// names.
std::vector<std::string> names(const std::vector<ast::Ident>& idents) {
  std::vector<std::string> out;
  for (const ast::Ident& i : idents) out.push_back(std::string(i.as_str()));
  return out;
}

// Needs only begin, end and to_untyped() on the items, so child walks and vectors both work, over
// single-kind views and over sum views such as ast::Arg.
template <class Range>
std::vector<std::string> texts(const Range& range) {
  std::vector<std::string> out;
  for (auto item : range) out.push_back(item.to_untyped().full_text().str());
  return out;
}

// Child walks are proper bidirectional iterators, so the standard reverse adaptors apply.
static_assert(std::bidirectional_iterator<ast::AstChildren<ast::Expr>::Iterator>);

// ---- Casting ---------------------------------------------------------------------------------------

TEST(Ast, NodeViewsAcceptExactlyTheirKind) {
  // The check is a plain function pointer so that views of unrelated types fit into one table. A
  // lambda without captures converts to it.
  struct Case {
    SyntaxKind kind;
    bool (*accepts)(const SyntaxNode&);
  };
// Uses one name for both the kind and the view type, so a row cannot pair a view with the kind of
// another.
#define VIEW(Name) {K::Name, [](const SyntaxNode& n) { return ast::Name::from_untyped(n).has_value(); }}
  const Case cases[] = {
      VIEW(Markup), VIEW(Text), VIEW(Space), VIEW(Linebreak), VIEW(Parbreak), VIEW(Escape), VIEW(Shorthand),
      VIEW(SmartQuote), VIEW(Strong), VIEW(Emph), VIEW(Raw), VIEW(Link), VIEW(Label), VIEW(Ref), VIEW(Heading),
      VIEW(ListItem), VIEW(EnumItem), VIEW(TermItem), VIEW(Equation), VIEW(Math), VIEW(MathText),
      VIEW(MathIdent), VIEW(MathFieldAccess), VIEW(MathShorthand), VIEW(MathAlignPoint), VIEW(MathCall),
      VIEW(MathArgs), VIEW(MathDelimited), VIEW(MathAttach), VIEW(MathPrimes), VIEW(MathFrac), VIEW(MathRoot),
      VIEW(Ident), VIEW(None), VIEW(Auto), VIEW(Bool), VIEW(Int), VIEW(Float), VIEW(Numeric), VIEW(Str),
      VIEW(Code), VIEW(CodeBlock), VIEW(ContentBlock), VIEW(Parenthesized), VIEW(Array), VIEW(Dict),
      VIEW(Named), VIEW(Keyed), VIEW(Unary), VIEW(Binary), VIEW(FieldAccess), VIEW(FuncCall), VIEW(Args),
      VIEW(Spread), VIEW(Closure), VIEW(Params), VIEW(LetBinding), VIEW(SetRule), VIEW(ShowRule),
      VIEW(Contextual), VIEW(Conditional), VIEW(WhileLoop), VIEW(ForLoop), VIEW(ModuleImport),
      VIEW(ImportItems), VIEW(ImportItemPath), VIEW(RenamedImportItem), VIEW(ModuleInclude), VIEW(LoopBreak),
      VIEW(LoopContinue), VIEW(FuncReturn), VIEW(Destructuring), VIEW(DestructAssignment), VIEW(LineComment),
      VIEW(BlockComment), VIEW(RawLang),
  };
#undef VIEW
  // Tries each listed view on the whole range of kinds, so a view that accepts a kind too many is
  // caught just like one that rejects its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.debug_name());
    for (int v = 0; v < SyntaxKind::kCount; v++) {
      // Kinds that usually have children are built as empty leaves here as well. The cast must go
      // by the kind alone and not by the shape of the node.
      SyntaxNode node = L(SyntaxKind::from_u8(static_cast<uint8_t>(v)), "");
      EXPECT_EQ(c.accepts(node), node.kind() == c.kind) << node.kind();
    }
  }
}

// Space is an expression only for callers that ask for it. The plain cast leaves it out, so a walk
// built on that cast skips spaces, while cast_with_space lets markup and math keep them.
TEST(Ast, ExprCastsSixtyKindsAndSpaceOnlyOnRequest) {
  int plain = 0, with_space = 0;
  for (int v = 0; v < SyntaxKind::kCount; v++) {
    SyntaxNode node = L(SyntaxKind::from_u8(static_cast<uint8_t>(v)), "");
    auto expr = ast::Expr::from_untyped(node);
    auto spaced = ast::Expr::cast_with_space(node);
    plain += expr.has_value();
    with_space += spaced.has_value();
    // The view must point at the very node it was given, not at a copy, and both casts must agree
    // on the kind wherever the plain one succeeds.
    if (expr) {
      EXPECT_EQ(&expr->to_untyped(), &node);
      EXPECT_EQ(expr->kind(), spaced->kind());
    }
  }
  // The totals differ by one, the Space kind. A new expression kind changes both of them, and the
  // position of FuncReturn below.
  EXPECT_EQ(plain, 60);
  EXPECT_EQ(with_space, 61);

  SyntaxNode space = sp();
  EXPECT_FALSE(ast::Expr::from_untyped(space));
  EXPECT_EQ(ast::Expr::cast_with_space(space)->kind(), ast::Expr::Kind::Space);
  // Variants keep the listed order.
  EXPECT_EQ(static_cast<int>(ast::Expr::Kind::Text), 0);
  // Pins a variant in the middle and the last one, so an insertion or a swap that moves either is
  // noticed. The values 0 to 60 make up the 61 kinds counted above.
  EXPECT_EQ(static_cast<int>(ast::Expr::Kind::Ident), 30);
  EXPECT_EQ(static_cast<int>(ast::Expr::Kind::FuncReturn), 60);
  // Markup and Named have views of their own but are no expressions, so they must not appear where
  // an Expr is expected.
  EXPECT_FALSE(ast::Expr::from_untyped(L(K::Markup, "")));
  EXPECT_FALSE(ast::Expr::from_untyped(L(K::Named, "")));

  // An Expr can be narrowed to the view of its own kind; narrowing to another kind gives an empty
  // result instead of a view on the wrong node.
  SyntaxNode binary = N(K::Binary, {ident("a"), L(K::Plus, "+"), ident("b")});
  ast::Expr expr = *ast::Expr::from_untyped(binary);
  EXPECT_EQ(expr.kind(), ast::Expr::Kind::Binary);
  EXPECT_TRUE(expr.cast<ast::Binary>());
  EXPECT_FALSE(expr.cast<ast::Unary>());

  // A default-constructed Expr is valid to use: it stands on the shared None placeholder, so
  // to_untyped() has a node to return.
  ast::Expr fallback;
  EXPECT_EQ(fallback.kind(), ast::Expr::Kind::None);
  EXPECT_EQ(&fallback.to_untyped(), &ast::None::placeholder());
}

TEST(Ast, SumViewsCastByKind) {
  // The same nodes are offered to several sum views below, because what counts as an item depends
  // on the place. An underscore is a pattern but no argument, and a named pair is an argument but
  // no array item.
  SyntaxNode underscore = L(K::Underscore, "_");
  SyntaxNode group = N(K::Parenthesized, {L(K::LeftParen, "("), ident("a"), L(K::RightParen, ")")});
  SyntaxNode destructuring = N(K::Destructuring, {L(K::LeftParen, "("), L(K::RightParen, ")")});
  SyntaxNode named = N(K::Named, {ident("a"), L(K::Colon, ":"), ident("b")});
  SyntaxNode keyed = N(K::Keyed, {L(K::Str, "\"a\""), L(K::Colon, ":"), ident("b")});
  SyntaxNode spread = N(K::Spread, {L(K::Dots, "..")});
  SyntaxNode name = ident("x");
  SyntaxNode comma = L(K::Comma, ",");
  SyntaxNode space = sp();

  using PK = ast::Pattern::Kind;
  // Placeholder, parenthesized and destructuring forms get kinds of their own, and another
  // expression, such as an identifier, becomes Normal. A space is no pattern, since the plain
  // expression cast rejects it.
  EXPECT_EQ(ast::Pattern::from_untyped(underscore)->kind(), PK::Placeholder);
  EXPECT_EQ(ast::Pattern::from_untyped(group)->kind(), PK::Parenthesized);
  EXPECT_EQ(ast::Pattern::from_untyped(destructuring)->kind(), PK::Destructuring);
  EXPECT_EQ(ast::Pattern::from_untyped(name)->kind(), PK::Normal);
  EXPECT_FALSE(ast::Pattern::from_untyped(named));
  EXPECT_FALSE(ast::Pattern::from_untyped(space));
  EXPECT_EQ(&ast::Pattern::from_untyped(underscore)->to_untyped(), &underscore);
  // A default Pattern is Normal over None, which is what accessors return when the pattern is
  // missing.
  EXPECT_EQ(ast::Pattern().normal()->kind(), ast::Expr::Kind::None);

  using ParamK = ast::Param::Kind;
  // A positional parameter wraps a whole pattern, so an underscore and a destructuring are both
  // Pos and keep their own kind one level down. The comma does not cast, so a walk over parameters
  // can pass over separators.
  EXPECT_EQ(ast::Param::from_untyped(underscore)->kind(), ParamK::Pos);
  EXPECT_EQ(ast::Param::from_untyped(underscore)->pos()->kind(), PK::Placeholder);
  EXPECT_EQ(ast::Param::from_untyped(destructuring)->pos()->kind(), PK::Destructuring);
  EXPECT_EQ(ast::Param::from_untyped(named)->kind(), ParamK::Named);
  EXPECT_EQ(ast::Param::from_untyped(spread)->kind(), ParamK::Spread);
  EXPECT_FALSE(ast::Param::from_untyped(comma));
  EXPECT_EQ(ast::DestructuringItem::from_untyped(group)->pattern()->kind(), PK::Parenthesized);
  EXPECT_EQ(ast::DestructuringItem::from_untyped(named)->kind(), ast::DestructuringItem::Kind::Named);

  EXPECT_EQ(ast::Arg::from_untyped(name)->kind(), ast::Arg::Kind::Pos);
  EXPECT_EQ(ast::Arg::from_untyped(named)->kind(), ast::Arg::Kind::Named);
  EXPECT_EQ(ast::Arg::from_untyped(spread)->kind(), ast::Arg::Kind::Spread);
  // Calls take expressions, so an underscore is refused here although Param accepts it. Pairs with
  // an expression as key are refused too, as they belong to dictionaries.
  EXPECT_FALSE(ast::Arg::from_untyped(underscore));
  EXPECT_FALSE(ast::Arg::from_untyped(keyed));
  EXPECT_EQ(ast::ArrayItem::from_untyped(spread)->kind(), ast::ArrayItem::Kind::Spread);
  // Outside patterns a parenthesized expression has no special role and is an ordinary positional
  // item.
  EXPECT_EQ(ast::ArrayItem::from_untyped(group)->kind(), ast::ArrayItem::Kind::Pos);
  EXPECT_FALSE(ast::ArrayItem::from_untyped(named));
  // A dictionary item needs a key, either an identifier (Named) or an expression (Keyed). A bare
  // name is therefore no item, although it would be one in an array.
  EXPECT_EQ(ast::DictItem::from_untyped(keyed)->kind(), ast::DictItem::Kind::Keyed);
  EXPECT_EQ(ast::DictItem::from_untyped(named)->kind(), ast::DictItem::Kind::Named);
  EXPECT_FALSE(ast::DictItem::from_untyped(name));

  // The path node is used on its own and inside the renamed item, and only the outer kind decides
  // between Simple and Renamed. A bare identifier is not enough, since it has to be wrapped in a
  // path.
  SyntaxNode path = N(K::ImportItemPath, {ident("a")});
  SyntaxNode renamed = N(K::RenamedImportItem, {path, L(K::As, "as"), ident("b")});
  EXPECT_EQ(ast::ImportItem::from_untyped(path)->kind(), ast::ImportItem::Kind::Simple);
  EXPECT_EQ(ast::ImportItem::from_untyped(renamed)->kind(), ast::ImportItem::Kind::Renamed);
  EXPECT_FALSE(ast::ImportItem::from_untyped(name));
  EXPECT_EQ(ast::MathAccess::from_untyped(L(K::MathIdent, "pi"))->kind(), ast::MathAccess::Kind::Ident);
  EXPECT_FALSE(ast::MathAccess::from_untyped(L(K::MathText, "x")));
}

// A warning attached to a node must not hide it: the cast still sees the Binary kind, and the
// accessors still reach the children. The warning is added before the cast, so the view is made
// from the node in its warned state.
TEST(Ast, WarnedNodesCastByTheirKindAndShowTheirChildren) {
  SyntaxNode binary = N(K::Binary, {ident("a"), L(K::Minus, "-"), ident("b")});
  binary.warn("odd");
  auto view = ast::Binary::from_untyped(binary);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->op(), ast::BinaryOp::Sub);
  EXPECT_EQ(text_of(view->rhs()), "b");
}

// ---- Placeholders and damaged trees ------------------------------------------------------------------

TEST(Ast, PlaceholdersAreSharedEmptyDetachedLeaves) {
  // The node member is a reference, so the checks run on the shared placeholder itself and not on
  // a copy.
  struct Case {
    const SyntaxNode& node;
    SyntaxKind kind;
  } cases[] = {
      {ast::Args::placeholder(), K::Args},         {ast::Code::placeholder(), K::Code},
      {ast::None::placeholder(), K::None},         {ast::Math::placeholder(), K::Math},
      {ast::Ident::placeholder(), K::Ident},       {ast::Markup::placeholder(), K::Markup},
      {ast::Params::placeholder(), K::Params},     {ast::MathArgs::placeholder(), K::MathArgs},
      {ast::MathIdent::placeholder(), K::MathIdent}, {ast::ImportItemPath::placeholder(), K::ImportItemPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.debug_name());
    EXPECT_EQ(c.node.kind(), c.kind);
    EXPECT_TRUE(c.node.is_leaf());
    EXPECT_TRUE(c.node.leaf_text().empty());
    EXPECT_TRUE(c.node.span().is_detached());
  }
  // Repeated calls must return the same object. The other tests compare addresses to tell a
  // fallback from an empty node that really is in the tree.
  EXPECT_EQ(&ast::Markup::placeholder(), &ast::Markup::placeholder());

  // A placeholder has no children, so walks over it must end at once and lookups must take their
  // own fallbacks. This is what lets accessors be chained on a damaged tree without a test after
  // each step.
  EXPECT_TRUE(view<ast::Markup>(ast::Markup::placeholder()).exprs().empty());
  EXPECT_TRUE(view<ast::Code>(ast::Code::placeholder()).exprs().empty());
  EXPECT_TRUE(view<ast::Math>(ast::Math::placeholder()).exprs().empty());
  EXPECT_FALSE(view<ast::Math>(ast::Math::placeholder()).was_deparenthesized());
  EXPECT_TRUE(view<ast::Args>(ast::Args::placeholder()).items().empty());
  EXPECT_TRUE(view<ast::Params>(ast::Params::placeholder()).children().empty());
  // Both argument walks start out exhausted here, whether the first call is next() or peek().
  EXPECT_FALSE(view<ast::MathArgs>(ast::MathArgs::placeholder()).content_items().next());
  EXPECT_FALSE(view<ast::MathArgs>(ast::MathArgs::placeholder()).arg_items().peek());
  auto path = view<ast::ImportItemPath>(ast::ImportItemPath::placeholder());
  EXPECT_TRUE(path.iter().empty());
  // Fallbacks nest: the name of a placeholder path is in turn the Ident placeholder.
  EXPECT_EQ(&path.name().to_untyped(), &ast::Ident::placeholder());
  EXPECT_EQ(view<ast::Ident>(ast::Ident::placeholder()).as_str(), "");
}

// A childless node stands for a damaged tree. Required parts come back as placeholders or default
// kinds, optional parts as empty optionals, and no accessor may stop the process.
TEST(Ast, AccessorsOfChildlessNodesGiveDefaults) {
  SyntaxNode empty_binary = N(K::Binary, {});
  auto binary = view<ast::Binary>(empty_binary);
  EXPECT_EQ(&binary.lhs().to_untyped(), &ast::None::placeholder());
  EXPECT_EQ(&binary.rhs().to_untyped(), &ast::None::placeholder());
  EXPECT_EQ(binary.op(), ast::BinaryOp::Add);

  SyntaxNode empty_call = N(K::FuncCall, {});
  EXPECT_EQ(&view<ast::FuncCall>(empty_call).args().to_untyped(), &ast::Args::placeholder());
  SyntaxNode empty_heading = N(K::Heading, {});
  EXPECT_EQ(&view<ast::Heading>(empty_heading).body().to_untyped(), &ast::Markup::placeholder());
  EXPECT_EQ(view<ast::Heading>(empty_heading).depth(), 1u);
  // The name of a closure is optional because anonymous closures exist, but its parameters are
  // required and so have a placeholder.
  SyntaxNode empty_closure = N(K::Closure, {});
  auto closure = view<ast::Closure>(empty_closure);
  EXPECT_FALSE(closure.name());
  EXPECT_EQ(&closure.params().to_untyped(), &ast::Params::placeholder());
  SyntaxNode empty_call_math = N(K::MathCall, {});
  auto math_call = view<ast::MathCall>(empty_call_math);
  EXPECT_EQ(&math_call.callee().to_untyped(), &ast::MathIdent::placeholder());
  EXPECT_EQ(&math_call.args().to_untyped(), &ast::MathArgs::placeholder());
  SyntaxNode empty_for = N(K::ForLoop, {});
  // The missing pattern is a default one, hence Normal and not Placeholder. Placeholder is
  // reserved for a written underscore.
  auto for_loop = view<ast::ForLoop>(empty_for);
  EXPECT_EQ(for_loop.pattern().kind(), ast::Pattern::Kind::Normal);
  EXPECT_EQ(for_loop.iterable().kind(), ast::Expr::Kind::None);
  // Neither an import list nor a new name is required, so both are empty instead of falling back
  // to a placeholder.
  SyntaxNode empty_import = N(K::ModuleImport, {});
  auto import = view<ast::ModuleImport>(empty_import);
  EXPECT_FALSE(import.imports());
  EXPECT_FALSE(import.new_name());
  // Without a pattern the binding is Normal over None. None is no identifier, so no names are
  // bound.
  SyntaxNode empty_let = N(K::LetBinding, {});
  auto let = view<ast::LetBinding>(empty_let);
  EXPECT_EQ(let.kind().kind(), ast::LetBindingKind::Kind::Normal);
  EXPECT_TRUE(let.kind().bindings().empty());
  EXPECT_FALSE(let.init());
  SyntaxNode empty_field = N(K::MathFieldAccess, {});
  EXPECT_EQ(&view<ast::MathFieldAccess>(empty_field).field().to_untyped(), &ast::MathIdent::placeholder());
}

// ---- Code ------------------------------------------------------------------------------------------

TEST(Ast, ConditionalBodies) {
  // The parts are told apart by their order among the expression children, with keywords and
  // spaces passed over. Here a is the condition, and nothing is left for the bodies: the if body
  // is required and falls back to None, while the else body is optional and stays empty.
  SyntaxNode bare = N(K::Conditional, {L(K::If, "if"), sp(), ident("a")});
  auto cond = view<ast::Conditional>(bare);
  EXPECT_EQ(text_of(cond.condition()), "a");
  EXPECT_EQ(&cond.if_body().to_untyped(), &ast::None::placeholder());
  EXPECT_FALSE(cond.else_body());

  SyntaxNode block = N(K::CodeBlock, {L(K::LeftBrace, "{"), N(K::Code, {ident("x")}), L(K::RightBrace, "}")});
  SyntaxNode content = N(K::ContentBlock, {L(K::LeftBracket, "["), N(K::Markup, {}), L(K::RightBracket, "]")});
  SyntaxNode full = N(K::Conditional, {L(K::If, "if"), ident("a"), block, L(K::Else, "else"), content});
  // Reassigning the view moves it to another node. In this one the block is the second expression
  // and the content block after else is the third.
  cond = view<ast::Conditional>(full);
  EXPECT_EQ(cond.if_body().kind(), ast::Expr::Kind::CodeBlock);
  EXPECT_EQ(texts(cond.if_body().cast<ast::CodeBlock>()->body().exprs()), std::vector<std::string>{"x"});
  EXPECT_EQ(cond.else_body()->kind(), ast::Expr::Kind::ContentBlock);
}

// The initial value is not at a fixed place among the expressions. In the plain case it is the
// second one after x, but an underscore is no expression, so there the value 1 comes first. A
// closure binding has no separate value: init is the closure itself, and its text is f(x)=x
// including the name. The only name it binds is f, not its parameter x.
TEST(Ast, LetBindingKindsAndInitialValues) {
  SyntaxNode one = L(K::Int, "1");
  struct Case {
    const char* name;
    SyntaxNode node;
    ast::LetBindingKind::Kind kind;
    std::vector<std::string> bindings;
    std::optional<std::string> init;
  } cases[] = {
      {"plain", N(K::LetBinding, {L(K::Let, "let"), ident("x"), L(K::Eq, "="), one}),
       ast::LetBindingKind::Kind::Normal, {"x"}, "1"},
      {"no value", N(K::LetBinding, {L(K::Let, "let"), ident("x")}), ast::LetBindingKind::Kind::Normal, {"x"},
       std::nullopt},
      {"underscore", N(K::LetBinding, {L(K::Let, "let"), L(K::Underscore, "_"), L(K::Eq, "="), one}),
       ast::LetBindingKind::Kind::Normal, {}, "1"},
      {"parenthesized",
       N(K::LetBinding, {L(K::Let, "let"),
                         N(K::Parenthesized, {L(K::LeftParen, "("), ident("x"), L(K::RightParen, ")")}),
                         L(K::Eq, "="), one}),
       ast::LetBindingKind::Kind::Normal, {"x"}, "1"},
      {"destructuring",
       N(K::LetBinding,
         {L(K::Let, "let"),
          N(K::Destructuring, {L(K::LeftParen, "("), ident("a"), L(K::Comma, ","), ident("b"), L(K::RightParen, ")")}),
          L(K::Eq, "="), ident("p")}),
       ast::LetBindingKind::Kind::Normal, {"a", "b"}, "p"},
      {"closure",
       N(K::LetBinding,
         {L(K::Let, "let"),
          N(K::Closure, {ident("f"), N(K::Params, {L(K::LeftParen, "("), ident("x"), L(K::RightParen, ")")}),
                         L(K::Eq, "="), ident("x")})}),
       ast::LetBindingKind::Kind::Closure, {"f"}, "f(x)=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto let = view<ast::LetBinding>(c.node);
    ast::LetBindingKind kind = let.kind();
    EXPECT_EQ(kind.kind(), c.kind);
    // Parentheses around a pattern are looked through, and an underscore binds nothing, so the
    // list may be empty even though a value is present.
    EXPECT_EQ(names(kind.bindings()), c.bindings);
    auto init = let.init();
    EXPECT_EQ(init.has_value(), c.init.has_value());
    // Guards the two dereferences. A case where only one side has a value has already been
    // reported by the check before it.
    if (init && c.init) {
      EXPECT_EQ(text_of(*init), *c.init);
    }
  }
}

// Names are gathered in source order, and nested patterns are flattened into the same list. In b:
// c the name b selects the field and c is what gets bound. A spread without a name and an
// underscore add nothing, so the nine written names and signs shrink to six bindings.
TEST(Ast, PatternBindingsWalkDestructuring) {
  // (a, b: c, ..d, .., (e), _, (f, g))
  SyntaxNode pattern = N(
      K::Destructuring,
      {L(K::LeftParen, "("), ident("a"), L(K::Comma, ","),
       N(K::Named, {ident("b"), L(K::Colon, ":"), ident("c")}), L(K::Comma, ","),
       N(K::Spread, {L(K::Dots, ".."), ident("d")}), L(K::Comma, ","), N(K::Spread, {L(K::Dots, "..")}),
       L(K::Comma, ","), N(K::Parenthesized, {L(K::LeftParen, "("), ident("e"), L(K::RightParen, ")")}),
       L(K::Comma, ","), L(K::Underscore, "_"), L(K::Comma, ","),
       N(K::Destructuring, {L(K::LeftParen, "("), ident("f"), L(K::Comma, ","), ident("g"), L(K::RightParen, ")")}),
       L(K::RightParen, ")")});
  auto p = view<ast::Pattern>(pattern);
  EXPECT_EQ(names(p.bindings()), (std::vector<std::string>{"a", "c", "d", "e", "f", "g"}));

  // An expression that is no identifier may still stand where a pattern is expected, but it
  // introduces no names.
  SyntaxNode call = N(K::FuncCall, {ident("f"), N(K::Args, {})});
  EXPECT_TRUE(view<ast::Pattern>(call).bindings().empty());
}

// The trailing content block lies inside Args, after the closing parenthesis, and counts as one
// more positional argument. The walk yields four items, and the parentheses, commas and the space
// do not appear among them.
TEST(Ast, CallsArgumentsAndCollections) {
  // f(x, key: 1, ..rest)[body]
  SyntaxNode call = N(
      K::FuncCall,
      {ident("f"),
       N(K::Args, {L(K::LeftParen, "("), ident("x"), L(K::Comma, ","), sp(),
                   N(K::Named, {ident("key"), L(K::Colon, ":"), sp(), L(K::Int, "1")}), L(K::Comma, ","),
                   N(K::Spread, {L(K::Dots, ".."), ident("rest")}), L(K::RightParen, ")"),
                   N(K::ContentBlock, {L(K::LeftBracket, "["), N(K::Markup, {L(K::Text, "body")}),
                                       L(K::RightBracket, "]")})})});
  auto f = view<ast::FuncCall>(call);
  EXPECT_EQ(text_of(f.callee()), "f");
  std::vector<ast::Arg::Kind> kinds;
  for (ast::Arg arg : f.args().items()) kinds.push_back(arg.kind());
  using AK = ast::Arg::Kind;
  EXPECT_EQ(kinds, (std::vector<AK>{AK::Pos, AK::Named, AK::Spread, AK::Pos}));
  auto items = f.args().items();
  auto it = items.begin();
  // Moves from x straight to key: 1, passing over the comma and the space between them.
  ++it;
  ast::Named named = *(*it).named();
  EXPECT_EQ(named.name().as_str(), "key");
  EXPECT_EQ(text_of(named.expr()), "1");
  ++it;
  // The child after the dots can be read as an expression or, where it is a plain identifier, as
  // the sink that collects the rest.
  EXPECT_EQ(text_of((*it).spread()->expr()), "rest");
  EXPECT_EQ((*it).spread()->sink_ident()->as_str(), "rest");
  // From the back, too.
  EXPECT_EQ(texts(std::vector<ast::Arg>(items.rbegin(), items.rend())),
            (std::vector<std::string>{"[body]", "..rest", "key: 1", "x"}));

  // Bare dots are valid in patterns, so both sink accessors report that nothing follows. expr()
  // serves places where an expression is required and gives None instead.
  SyntaxNode dots = N(K::Spread, {L(K::Dots, "..")});
  EXPECT_FALSE(view<ast::Spread>(dots).sink_ident());
  EXPECT_FALSE(view<ast::Spread>(dots).sink_expr());
  EXPECT_EQ(view<ast::Spread>(dots).expr().kind(), ast::Expr::Kind::None);

  // Both pair forms can be mixed in one dictionary, and the walk keeps their order. The second
  // item is reached by stepping a fresh iterator once past the first.
  SyntaxNode dict = N(K::Dict, {L(K::LeftParen, "("), N(K::Named, {ident("a"), L(K::Colon, ":"), L(K::Int, "1")}),
                                L(K::Comma, ","), N(K::Keyed, {L(K::Str, "\"b\""), L(K::Colon, ":"), L(K::Int, "2")}),
                                L(K::RightParen, ")")});
  EXPECT_EQ(texts(view<ast::Dict>(dict).items()), (std::vector<std::string>{"a:1", "\"b\":2"}));
  auto keyed = (*++view<ast::Dict>(dict).items().begin()).keyed();
  EXPECT_EQ(text_of(keyed->key()), "\"b\"");
  EXPECT_EQ(text_of(keyed->expr()), "2");

  SyntaxNode array = N(K::Array, {L(K::LeftParen, "("), ident("a"), L(K::Comma, ","),
                                  N(K::Spread, {L(K::Dots, ".."), ident("b")}), L(K::RightParen, ")")});
  EXPECT_EQ(texts(view<ast::Array>(array).items()), (std::vector<std::string>{"a", "..b"}));

  // Target and field are both identifiers here, so the accessors have to go by position: the
  // target is the first and the field the last.
  SyntaxNode access = N(K::FieldAccess, {ident("a"), L(K::Dot, "."), ident("b")});
  EXPECT_EQ(text_of(view<ast::FieldAccess>(access).target()), "a");
  EXPECT_EQ(view<ast::FieldAccess>(access).field().as_str(), "b");
}

// The body y is an identifier as well, yet name() must stay empty. The name of a closure may
// therefore not be found by searching its children for an Ident.
TEST(Ast, ClosuresAndParams) {
  SyntaxNode short_form = N(K::Closure, {N(K::Params, {ident("x")}), L(K::Arrow, "=>"), ident("y")});
  auto closure = view<ast::Closure>(short_form);
  EXPECT_FALSE(closure.name());
  EXPECT_EQ(text_of(closure.body()), "y");
  // Begin and end come from two separate children() calls, so iterators over the same node must
  // form one range regardless of which walk object they came from.
  std::vector<ast::Param> params(closure.params().children().begin(), closure.params().children().end());
  // Stops here on a wrong size, because the next check reads params[0].
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].pos()->normal()->kind(), ast::Expr::Kind::Ident);

  SyntaxNode list = N(K::Params, {L(K::LeftParen, "("), L(K::Underscore, "_"), L(K::Comma, ","),
                                  N(K::Named, {ident("n"), L(K::Colon, ":"), L(K::Int, "1")}), L(K::Comma, ","),
                                  N(K::Spread, {L(K::Dots, ".."), ident("rest")}), L(K::RightParen, ")")});
  std::vector<ast::Param::Kind> kinds;
  for (ast::Param p : view<ast::Params>(list).children()) kinds.push_back(p.kind());
  using PK = ast::Param::Kind;
  EXPECT_EQ(kinds, (std::vector<PK>{PK::Pos, PK::Named, PK::Spread}));
}

TEST(Ast, RulesAndLoops) {
  // The target is text and the condition x, both plain identifiers. The condition is the
  // expression after the if keyword; a rule without that keyword has none, even though its target
  // is an expression.
  SyntaxNode set = N(K::SetRule, {L(K::Set, "set"), sp(), ident("text"),
                                  N(K::Args, {L(K::LeftParen, "("), ident("red"), L(K::RightParen, ")")}), sp(),
                                  L(K::If, "if"), sp(), ident("x")});
  auto set_rule = view<ast::SetRule>(set);
  EXPECT_EQ(text_of(set_rule.target()), "text");
  EXPECT_EQ(texts(set_rule.args().items()), std::vector<std::string>{"red"});
  EXPECT_EQ(text_of(*set_rule.condition()), "x");
  SyntaxNode unconditional = N(K::SetRule, {L(K::Set, "set"), ident("text"), N(K::Args, {})});
  EXPECT_FALSE(view<ast::SetRule>(unconditional).condition());

  // An expression counts as the selector only if a colon comes after it. Without a colon, heading
  // is not reported as one, and with nothing ahead of the colon there is no selector either.
  struct ShowCase {
    const char* name;
    SyntaxNode node;
    std::optional<std::string> selector;
  } shows[] = {
      {"selector", N(K::ShowRule, {L(K::Show, "show"), ident("heading"), L(K::Colon, ":"), ident("f")}), "heading"},
      {"no selector", N(K::ShowRule, {L(K::Show, "show"), L(K::Colon, ":"), ident("f")}), std::nullopt},
      {"no colon", N(K::ShowRule, {L(K::Show, "show"), ident("heading")}), std::nullopt},
  };
  for (const ShowCase& c : shows) {
    SCOPED_TRACE(c.name);
    auto show = view<ast::ShowRule>(c.node);
    auto selector = show.selector();
    EXPECT_EQ(selector ? std::optional<std::string>(text_of(*selector)) : std::nullopt, c.selector);
  }
  // Both heading and f are expressions in this node, so the transform must be the one after the
  // colon.
  EXPECT_EQ(text_of(view<ast::ShowRule>(shows[0].node).transform()), "f");

  // The pattern x would also cast to an expression. The iterable must therefore be the expression
  // that comes after it, and the body the one after that.
  SyntaxNode for_node = N(K::ForLoop, {L(K::For, "for"), ident("x"), L(K::In, "in"), ident("xs"),
                                       N(K::CodeBlock, {L(K::LeftBrace, "{"), N(K::Code, {}), L(K::RightBrace, "}")})});
  auto for_loop = view<ast::ForLoop>(for_node);
  EXPECT_EQ(names(for_loop.pattern().bindings()), std::vector<std::string>{"x"});
  EXPECT_EQ(text_of(for_loop.iterable()), "xs");
  EXPECT_EQ(for_loop.body().kind(), ast::Expr::Kind::CodeBlock);

  // A bare return is valid, so the missing body is an empty optional and not None.
  SyntaxNode ret = N(K::FuncReturn, {L(K::Return, "return")});
  EXPECT_FALSE(view<ast::FuncReturn>(ret).body());
  SyntaxNode assign = N(K::DestructAssignment, {L(K::Underscore, "_"), L(K::Eq, "="), ident("v")});
  EXPECT_EQ(view<ast::DestructAssignment>(assign).pattern().kind(), ast::Pattern::Kind::Placeholder);
  EXPECT_EQ(text_of(view<ast::DestructAssignment>(assign).value()), "v");
}

TEST(Ast, ImportsAndTheirItems) {
  // The star replaces the item list, so imports() has a value but holds no items. That differs
  // from an import without a colon, where imports() itself is empty.
  SyntaxNode star = N(K::ModuleImport, {L(K::Import, "import"), L(K::Str, "\"m.rnl\""), L(K::Colon, ":"), L(K::Star, "*")});
  EXPECT_EQ(view<ast::ModuleImport>(star).imports()->kind(), ast::Imports::Kind::Wildcard);
  EXPECT_FALSE(view<ast::ModuleImport>(star).imports()->items());
  // The source m and the new name n are both identifiers. new_name() must not mistake the source
  // for a new name, nor source() pick the name after as.
  SyntaxNode bare = N(K::ModuleImport, {L(K::Import, "import"), ident("m"), L(K::As, "as"), ident("n")});
  EXPECT_FALSE(view<ast::ModuleImport>(bare).imports());
  EXPECT_EQ(view<ast::ModuleImport>(bare).new_name()->as_str(), "n");
  EXPECT_EQ(text_of(view<ast::ModuleImport>(bare).source()), "m");

  // import m: a, b.c as d
  SyntaxNode items = N(
      K::ImportItems,
      {N(K::ImportItemPath, {ident("a")}), L(K::Comma, ","),
       N(K::RenamedImportItem,
         {N(K::ImportItemPath, {ident("b"), L(K::Dot, "."), ident("c")}), L(K::As, "as"), ident("d")})});
  SyntaxNode import = N(K::ModuleImport, {L(K::Import, "import"), ident("m"), L(K::Colon, ":"), items});
  auto imports = view<ast::ModuleImport>(import).imports();
  // Stops before the dereferences below if the list is missing.
  ASSERT_TRUE(imports && imports->items());
  std::vector<ast::ImportItem> list(imports->items()->iter().begin(), imports->items()->iter().end());
  ASSERT_EQ(list.size(), 2u);
  // Without a rename the bound name is the original one. For b.c as d the original name is the
  // last part of the path, c, while the importing scope sees d.
  EXPECT_EQ(list[0].original_name().as_str(), "a");
  EXPECT_EQ(list[0].bound_name().as_str(), "a");
  EXPECT_EQ(list[1].kind(), ast::ImportItem::Kind::Renamed);
  EXPECT_EQ(texts(list[1].path().iter()), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(list[1].original_name().as_str(), "c");
  EXPECT_EQ(list[1].bound_name().as_str(), "d");
  EXPECT_EQ(list[1].renamed()->new_name().as_str(), "d");
  EXPECT_EQ(list[1].renamed()->original_name().as_str(), "c");
}

// ---- Markup and math -------------------------------------------------------------------------------

TEST(Ast, MarkupDropsTheSpaceAfterAStatement) {
  // A space directly after a set rule or an include belongs to the statement and is dropped, while
  // the space between a and b is content and stays. The hash signs are no expressions and do not
  // show up either. The texts run together, as in "sett", because these nodes are built without
  // inner spaces.
  SyntaxNode set = N(K::SetRule, {L(K::Set, "set"), ident("t"), N(K::Args, {})});
  SyntaxNode markup = N(K::Markup, {L(K::Hash, "#"), set, sp(), L(K::Text, "a"), sp(), L(K::Text, "b"),
                                    L(K::Hash, "#"), N(K::ModuleInclude, {L(K::Include, "include"), ident("c")}),
                                    sp()});
  auto exprs = view<ast::Markup>(markup).exprs();
  EXPECT_EQ(texts(exprs), (std::vector<std::string>{"sett", "a", " ", "b", "includec"}));
  // Going backwards the walk meets a space before the statement that it follows, so it has to look
  // at the earlier sibling to decide. Both directions must yield the same items.
  std::vector<ast::Expr> backwards(exprs.rbegin(), exprs.rend());
  EXPECT_EQ(texts(backwards), (std::vector<std::string>{"includec", "b", " ", "a", "sett"}));

  // Code drops spaces; math keeps them.
  SyntaxNode code = N(K::Code, {ident("a"), sp(), L(K::Semicolon, ";"), ident("b")});
  EXPECT_EQ(texts(view<ast::Code>(code).exprs()), (std::vector<std::string>{"a", "b"}));
  SyntaxNode math = N(K::Math, {L(K::MathText, "a"), sp(), L(K::MathText, "b")});
  EXPECT_EQ(texts(view<ast::Math>(math).exprs()), (std::vector<std::string>{"a", " ", "b"}));
}

// Both halves of a term item are Markup nodes, so the term is the first of them and the
// description the one after it.
TEST(Ast, MarkupContainers) {
  SyntaxNode body = N(K::Markup, {L(K::Text, "term")});
  SyntaxNode term = N(K::TermItem, {L(K::TermMarker, "/"), sp(), body, L(K::Colon, ":"),
                                    N(K::Markup, {L(K::Text, "desc")})});
  EXPECT_EQ(view<ast::TermItem>(term).term().to_untyped().full_text(), "term");
  EXPECT_EQ(view<ast::TermItem>(term).description().to_untyped().full_text(), "desc");

  // An empty content block is still a supplement; only its absence makes the optional empty.
  SyntaxNode ref = N(K::Ref, {L(K::RefMarker, "@intro"),
                              N(K::ContentBlock, {L(K::LeftBracket, "["), N(K::Markup, {}), L(K::RightBracket, "]")})});
  EXPECT_TRUE(view<ast::Ref>(ref).supplement());
  SyntaxNode plain_ref = N(K::Ref, {L(K::RefMarker, "@intro")});
  EXPECT_FALSE(view<ast::Ref>(plain_ref).supplement());

  // The lines are the Text children alone. Delimiters, the language tag and the trimmed line
  // breaks between the lines are left out.
  SyntaxNode raw = N(K::Raw, {L(K::RawDelim, "```"), L(K::RawLang, "rs"), L(K::RawTrimmed, "\n"),
                              L(K::Text, "a"), L(K::RawTrimmed, "\n"), L(K::Text, "b"), L(K::RawTrimmed, "\n"),
                              L(K::RawDelim, "```")});
  EXPECT_EQ(texts(view<ast::Raw>(raw).lines()), (std::vector<std::string>{"a", "b"}));
}

// An equation is a block only with a space next to both dollar signs, so a space on the left alone
// keeps it inline. With one child the same dollar is first and last, and the lookup of its
// neighbours must cope with that.
TEST(Ast, EquationsAndGroups) {
  struct Case {
    const char* name;
    SyntaxNode node;
    bool block;
  } cases[] = {
      {"spaced", N(K::Equation, {L(K::Dollar, "$"), sp(), N(K::Math, {}), sp(), L(K::Dollar, "$")}), true},
      {"tight", N(K::Equation, {L(K::Dollar, "$"), N(K::Math, {}), L(K::Dollar, "$")}), false},
      {"space before only", N(K::Equation, {L(K::Dollar, "$"), sp(), N(K::Math, {}), L(K::Dollar, "$")}), false},
      {"one child", N(K::Equation, {L(K::Dollar, "$")}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(view<ast::Equation>(c.node).block(), c.block);
  }

  // The parentheses are recognised by their kind and not by their text. In the second node the
  // sign is a MathText leaf and nothing closes it, so it counts as content.
  SyntaxNode stripped = N(K::Math, {L(K::LeftParen, "("), N(K::Math, {}), L(K::RightParen, ")")});
  EXPECT_TRUE(view<ast::Math>(stripped).was_deparenthesized());
  SyntaxNode unclosed = N(K::Math, {L(K::MathText, "("), L(K::MathText, "a")});
  EXPECT_FALSE(view<ast::Math>(unclosed).was_deparenthesized());

  // The delimiters are expressions like the body, so open and close are found by their place as
  // first and last, while the body is found as the Math node between them.
  SyntaxNode delimited = N(K::MathDelimited, {L(K::MathText, "["), N(K::Math, {L(K::MathText, "x")}),
                                              L(K::MathText, "]")});
  auto group = view<ast::MathDelimited>(delimited);
  EXPECT_EQ(text_of(group.open()), "[");
  EXPECT_EQ(group.body().to_untyped().full_text(), "x");
  EXPECT_EQ(text_of(group.close()), "]");
  SyntaxNode frac = N(K::MathFrac, {L(K::MathText, "a"), L(K::Slash, "/"), L(K::MathText, "b")});
  EXPECT_EQ(text_of(view<ast::MathFrac>(frac).num()), "a");
  EXPECT_EQ(text_of(view<ast::MathFrac>(frac).denom()), "b");
}

// Bottom and top are the expressions after the underscore and the hat, so each sign decides the
// role of what follows it. The count of primes is the number of marks in the one leaf, 2 here.
TEST(Ast, MathAttachments) {
  SyntaxNode full = N(K::MathAttach, {L(K::MathText, "a"), L(K::MathPrimes, "''"), L(K::Underscore, "_"),
                                      L(K::MathText, "b"), L(K::Hat, "^"), L(K::MathText, "c")});
  auto attach = view<ast::MathAttach>(full);
  EXPECT_EQ(text_of(attach.base()), "a");
  EXPECT_EQ(text_of(*attach.bottom()), "b");
  EXPECT_EQ(text_of(*attach.top()), "c");
  EXPECT_EQ(attach.primes()->count(), 2u);

  // Primes belong to the base only when they come right after it. After a subscript they are not
  // reported, although the child is there. Without a hat there is no top.
  SyntaxNode late = N(K::MathAttach, {L(K::MathText, "a"), L(K::Underscore, "_"), L(K::MathText, "b"),
                                      L(K::MathPrimes, "'")});
  EXPECT_FALSE(view<ast::MathAttach>(late).primes());
  EXPECT_FALSE(view<ast::MathAttach>(late).top());
}

TEST(Ast, MathCallsAndTheirArgumentWalks) {
  // The target can again be an access, so it is a MathAccess that has to be narrowed with ident(),
  // while the field is a plain identifier.
  SyntaxNode access = N(K::MathFieldAccess, {L(K::MathIdent, "arrow"), L(K::Dot, "."), L(K::MathIdent, "r")});
  auto field = view<ast::MathFieldAccess>(access);
  EXPECT_EQ(field.target().ident()->as_str(), "arrow");
  EXPECT_EQ(field.field().as_str(), "r");

  // mat(1, 2; x: 3)
  SyntaxNode args = N(K::MathArgs, {L(K::LeftParen, "("), L(K::MathText, "1"), L(K::Comma, ","), sp(),
                                    L(K::MathText, "2"), L(K::Semicolon, ";"), sp(),
                                    N(K::Named, {ident("x"), L(K::Colon, ":"), sp(), L(K::MathText, "3")}),
                                    L(K::RightParen, ")")});
  SyntaxNode call = N(K::MathCall, {L(K::MathIdent, "mat"), args});
  auto math_call = view<ast::MathCall>(call);
  EXPECT_EQ(math_call.callee().kind(), ast::MathAccess::Kind::Ident);
  EXPECT_EQ(math_call.callee().ident()->as_str(), "mat");

  // content_items() hands out every child of the argument list: two parentheses, the comma, the
  // semicolon, two spaces and three arguments make 9. Only the numbers 1 and 2 and the named pair
  // cast to an argument, hence 3.
  std::vector<SyntaxKind> kinds;
  int arguments = 0;
  auto walk = math_call.args().content_items();
  // next() gives an empty result once the children are used up, which ends the loop.
  while (auto item = walk.next()) {
    kinds.push_back(item->kind());
    arguments += item->arg().has_value();
  }
  EXPECT_EQ(kinds.size(), 9u);
  EXPECT_EQ(arguments, 3);

  // Peeking twice must give the same item, as peek() does not consume. The two next() calls then
  // take the parenthesis and the 1, which leaves the walk at the comma.
  auto items = math_call.args().arg_items();
  EXPECT_EQ(items.peek()->kind(), K::LeftParen);
  EXPECT_EQ(items.peek()->kind(), K::LeftParen);
  EXPECT_EQ(items.next()->kind(), K::LeftParen);
  EXPECT_EQ(items.next()->arg()->kind(), ast::Arg::Kind::Pos);
  // A copy looks ahead without moving the original.
  auto ahead = items;
  // The copy takes the comma and now stands at the space, while the original must still show the
  // comma.
  ahead.next();
  EXPECT_EQ(ahead.peek()->kind(), K::Space);
  EXPECT_EQ(items.peek()->kind(), K::Comma);
  // Of the 9 children 2 have been taken, so exactly 7 remain. After them peek() and next() both
  // report the end.
  for (int i = 0; i < 7; i++) EXPECT_TRUE(items.next());
  EXPECT_FALSE(items.peek());
  EXPECT_FALSE(items.next());
}

}  // namespace ast_test
}  // namespace runel
