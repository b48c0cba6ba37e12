// Set rules into style lists and show rules into recipes, with their errors and warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules.h"
#include "runel/eval/vm.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/layout/define.h"
#include "runel/library/library.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/path.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace rules_test {

// The file interner is process-wide, so the path is used by no other test.
FileId file_id() {
  // Interned on the first call and then reused, so the trees of all rules are numbered for one and
  // the same file.
  static const FileId id =
      FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_("/rules_test.rnl").value_or(VirtualPath())});
  return id;
}

// Built once and never deleted, since each Rule's engine keeps using it. The layout definitions
// supply names such as `page` and `block`, the loop adds the three elements that the rules name,
// and `calc` provides a function that is not an element.
const Library& library() {
  static const Library* const lib = [] {
    Scope global = Scope::deduplicating();
    layout::define(global);
    for (const ContentVtable* element : {&StrongElem::vtable(), &HeadingElem::vtable(), &ParElem::vtable()}) {
      define_element(global, *element);
    }
    global.define_value("calc", Value(calc::module()));
    return new Library(Module::new_(SharedString("global"), std::move(global)),
                       Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
  }();
  return *lib;
}

// The rule's own tree, numbered for a file so that errors can be matched to the nodes they name.
SyntaxNode parse_numbered(std::string_view markup) {
  SyntaxNode root = parse(markup);
  // Without numbers the nodes could not be told apart by span and text_of would find the wrong
  // text, so a failure ends the process. The helper returns a value, which rules out an ASSERT
  // here.
  if (root.assign_numbers(file_id(), std::nullopt, Span::kNumberStart, Span::kFullRange).is_err()) std::abort();
  return root;
}

// The text of the node that `span` names.
std::optional<std::string> text_of(const SyntaxNode& node, DiagSpan span) {
  // Searches depth first and tests a node before its children, so the outermost node with the span
  // wins. The result is empty if no node in the tree has it.
  if (DiagSpan::from(node.span()) == span) return node.full_text().str();
  for (const SyntaxNode& child : node.children()) {
    if (std::optional<std::string> found = text_of(child, span)) return found;
  }
  return std::nullopt;
}

// Returns the first match in document order, a parent before its children, or null if there is
// none. The pointer leads into the given tree and is valid only as long as that tree is.
const SyntaxNode* find_kind(const SyntaxNode& node, SyntaxKind kind) {
  if (node.kind() == kind) return &node;
  for (const SyntaxNode& child : node.children()) {
    if (const SyntaxNode* found = find_kind(child, kind)) return found;
  }
  return nullptr;
}

// One rule written in markup, evaluated on its own with `locals` bound around it.
struct Rule {
  // `node` points into this object's own `root`, and `engine` is built over its own sink, route
  // and target, so a Rule must not be copied or moved. set_rule and show_rule return a temporary
  // that is constructed directly in the caller's variable, which keeps these links intact.
  explicit Rule(std::string_view markup, SyntaxKind kind) : root(parse_numbered(markup)) {
    node = find_kind(root, kind);
  }

  // Makes a new machine on every call, with the library beneath and `locals` as the top scope. A
  // name in `locals` therefore hides the library's definition. The engine and context are shared
  // between calls on the same Rule.
  Vm vm(const Scope& locals = Scope()) {
    Vm machine(engine, context, Scopes::new_(&library()), root.span());
    machine.scopes.top() = locals;
    return machine;
  }
  SourceResult<Styles> set(const Scope& locals = Scope()) {
    Vm machine = vm(locals);
    // `node` is dereferenced unchecked, so the markup must contain a rule of the kind given to the
    // constructor.
    return eval_set_rule(machine, *ast::SetRule::from_untyped(*node));
  }
  SourceResult<Recipe> show() {
    Vm machine = vm();
    return eval_show_rule(machine, *ast::ShowRule::from_untyped(*node));
  }
  // Gives "?" for a span outside this rule's tree, so that a wrong position appears as a readable
  // mismatch.
  std::string text_at(DiagSpan span) const { return text_of(root, span).value_or("?"); }
  // The message, the hints and the text the first error points at.
  template <class T>
  std::vector<std::string> error(const SourceResult<T>& result) const {
    // A success turns into a list that equals none of the expected errors, so an unexpected
    // success fails the comparison instead of reading a missing error.
    if (result.is_ok()) return {"ok"};
    const CompilerDiagnostic& first = result.error()[0];
    std::vector<std::string> texts{first.message.str()};
    for (const Hint& hint : first.hints) texts.push_back(hint.text.str());
    texts.push_back("at " + text_at(first.span));
    return texts;
  }
  // Joins the warnings into one flat list, each message followed by its hints. The sink belongs to
  // the Rule, so warnings from earlier evaluations of the same Rule would be included.
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (const CompilerDiagnostic& warning : sink.warnings()) {
      texts.push_back(warning.message.str());
      for (const Hint& hint : warning.hints) texts.push_back(hint.text.str());
    }
    return texts;
  }

  SyntaxNode root;
  const SyntaxNode* node;
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  // Members are initialized in the order of their declaration, so sink, route and target have to
  // stay above the engine that uses them.
  Engine engine{sink, route, library().routines(), nullptr, nullptr, &target, &library()};
  Context context;
};

Rule set_rule(std::string_view markup) { return Rule(markup, SyntaxKind::SetRule); }
Rule show_rule(std::string_view markup) { return Rule(markup, SyntaxKind::ShowRule); }

TEST(SetRule, StylesCarryTheRulesSpanAndAreLiftable) {
  Rule rule = set_rule("#set strong(delta: 200)");
  SourceResult<Styles> styles = rule.set();
  ASSERT_TRUE(styles.is_ok()) << rule.error(styles)[0];
  ASSERT_EQ(styles.value().size(), 1u);
  const Property* property = styles.value().entries()[0].style().property();
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property->element, &StrongElem::vtable());
  EXPECT_EQ(property->field, StrongElem::kDeltaField);
  EXPECT_EQ(property->span, rule.node->span());
  EXPECT_TRUE(property->liftable);
  // Reads the setting back through a style chain, the way a lookup by element and field finds it,
  // and not just from the list entry.
  const int64_t* delta = StyleChain(styles.value()).find_value<int64_t>(StrongElem::vtable(), StrongElem::kDeltaField);
  ASSERT_NE(delta, nullptr);
  EXPECT_EQ(*delta, 200);
}

TEST(SetRule, AFalseConditionEvaluatesNothingElse) {
  // In the second rule neither the element nor the argument is defined. It still succeeds, which
  // shows that the condition is evaluated before both.
  for (const char* markup : {"#set strong(delta: 1) if false", "#set nope(nope) if false"}) {
    Rule rule = set_rule(markup);
    SourceResult<Styles> styles = rule.set();
    ASSERT_TRUE(styles.is_ok()) << markup;
    EXPECT_TRUE(styles.value().empty());
  }
}

TEST(SetRule, Errors) {
  // Binds `strong` to an integer, which hides the element of that name. The case that uses this
  // scope expects the hint about `std.strong`.
  Scope shadowing;
  shadowing.define_value("strong", Value(int64_t{1}));
  struct Case {
    const char* markup;
    const Scope* locals;
    std::vector<std::string> error;
  };
  const Case cases[] = {
      {"#set strong(delta: 1) if 1", nullptr, {"expected boolean, found integer", "at 1"}},
      {"#set calc.abs(1)", nullptr, {"only element functions can be used in set rules", "at calc.abs"}},
      {"#set strong(delta: 1)",
       &shadowing,
       {"expected function, found integer", "use `std.strong` to access the shadowed standard library function",
        "at strong"}},
      {"#set strong(foo: 1)", nullptr, {"unexpected argument: foo", "at foo: 1"}},
      {"#set strong(delta: nope)", nullptr, {"unknown variable: nope", "at nope"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Rule rule = set_rule(c.markup);
    // A null `locals` stands for an empty scope, in which names resolve to the library.
    EXPECT_EQ(rule.error(rule.set(c.locals ? *c.locals : Scope())), c.error);
  }
}

TEST(ShowRule, SelectorAndTransformation) {
  Rule everything = show_rule("#show: strong");
  SourceResult<Recipe> recipe = everything.show();
  ASSERT_TRUE(recipe.is_ok()) << everything.error(recipe)[0];
  // A colon right after `show` leaves out the selector, so the recipe has none and applies to
  // everything that follows.
  EXPECT_FALSE(recipe.value().selector().has_value());
  ASSERT_NE(recipe.value().transformation().func(), nullptr);
  EXPECT_EQ(recipe.value().transformation().func()->element(), Element(StrongElem::vtable()));
  EXPECT_EQ(recipe.value().span(), everything.node->span());
  EXPECT_FALSE(recipe.value().outside());

  Rule word = show_rule("#show \"word\": [x]");
  recipe = word.show();
  ASSERT_TRUE(recipe.is_ok()) << word.error(recipe)[0];
  // A string selector is stored as a regex selector, not as a kind of its own.
  EXPECT_EQ(recipe.value().selector()->kind(), Selector::Kind::Regex);
  EXPECT_NE(recipe.value().transformation().content(), nullptr);

  // A set rule after the colon keeps its condition.
  Rule show_set = show_rule("#show heading: set strong(delta: 1) if false");
  recipe = show_set.show();
  ASSERT_TRUE(recipe.is_ok()) << show_set.error(recipe)[0];
  EXPECT_EQ(recipe.value().selector()->element(), Element(HeadingElem::vtable()));
  ASSERT_NE(recipe.value().transformation().styles(), nullptr);
  // The transformation is still a list of styles, but an empty one, because the false condition
  // made the set rule yield nothing.
  EXPECT_TRUE(recipe.value().transformation().styles()->empty());
  EXPECT_TRUE(show_set.warnings().empty());
}

TEST(ShowRule, Errors) {
  struct Case {
    const char* markup;
    std::vector<std::string> error;
  };
  // The first row fails on the transformation and the others on the selector, and the position
  // names the part at fault.
  const Case cases[] = {
      {"#show heading: 1", {"expected content or function, found integer", "at 1"}},
      {"#show 1: [x]", {"expected symbol, string, label, function, regex, or selector, found integer", "at 1"}},
      {"#show nope: [x]", {"unknown variable: nope", "at nope"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Rule rule = show_rule(c.markup);
    EXPECT_EQ(rule.error(rule.show()), c.error);
  }
}

TEST(ShowRule, WarnsAboutRulesWithoutEffect) {
  // Both lists hold the message first and then its hints, in the order that Rule::warnings()
  // produces.
  const std::vector<std::string> page = {"`show page` is not supported and has no effect",
                                         "customize pages with `set page(..)` instead"};
  const std::vector<std::string> par = {"`show par: set block(spacing: ..)` has no effect anymore",
                                        "write `set par(spacing: ..)` instead",
                                        "this is specific to paragraphs as they are not considered blocks anymore"};
  struct Case {
    const char* markup;
    std::vector<std::string> warnings;
  };
  // For `page` the selector alone causes the warning, with or without a `where` filter. For `par`
  // the rule must also set `spacing`, `above` or `below` on `block`, so setting `strong` stays
  // silent, as does the same block rule on `heading`.
  const Case cases[] = {
      {"#show page: [x]", page},
      {"#show page.where(numbering: none): strong", page},
      {"#show par: set block(spacing: 1em)", par},
      {"#show par: set block(below: 1em)", par},
      {"#show par.where(first-line-indent: 1em): set block(above: 1em)", par},
      {"#show par: set strong(delta: 1)", {}},
      {"#show heading: set block(spacing: 1em)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Rule rule = show_rule(c.markup);
    SourceResult<Recipe> recipe = rule.show();
    // A warning does not stop the evaluation, so a recipe must come back in these cases as well.
    ASSERT_TRUE(recipe.is_ok()) << rule.error(recipe)[0];
    EXPECT_EQ(rule.warnings(), c.warnings);
    for (const CompilerDiagnostic& warning : rule.sink.warnings()) {
      // Warnings cover the rule as a whole, unlike the errors above, which point at one part of
      // it.
      EXPECT_EQ(warning.span, DiagSpan::from(rule.node->span()));
    }
  }
}

}  // namespace rules_test
}  // namespace runel
