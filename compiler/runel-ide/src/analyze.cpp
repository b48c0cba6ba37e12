/*
 * Finds out what an expression or a document holds, reading literals directly and running a trace
 * for the rest. analyze_expr is the base: analyze_import and resolve_callee_value both take the
 * first value it returns and go on from there, by importing a module or by looking the name up in
 * the library. The AnalysisCache passed along is shared between such calls, so that a span is
 * traced once; with a null pointer each call traces anew. analyze_document_labels stands apart and
 * reads the introspector of a finished document.
 */
#include "runel/ide/analyze.h"

#include <bit>
#include <numbers>
#include <unordered_set>

#include "runel/compiler/compile.h"
#include "runel/eval/import.h"
#include "runel/ide/ide_world.h"
#include "runel/layout/paged_document.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/em.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/library.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/linked_node.h"

namespace runel {

namespace {

// Turns a literal into its value without any tracing; nullopt tells analyze_expr that it has to go
// further.
std::optional<Value> literal_value(const ast::Expr& expr) {
  using Kind = ast::Expr::Kind;
  switch (expr.kind()) {
    case Kind::None:
      return Value::none();
    case Kind::Auto:
      return Value::auto_();
    case Kind::Bool:
      return Value(expr.cast<ast::Bool>()->get());
    case Kind::Int:
      return Value(expr.cast<ast::Int>()->get());
    case Kind::Float:
      return Value(expr.cast<ast::Float>()->get());
    case Kind::Str:
      return Value(expr.cast<ast::Str>()->get());
    case Kind::Numeric:
      break;
    default:
      return std::nullopt;
  }
  auto [n, unit] = expr.cast<ast::Numeric>()->get();
  switch (unit) {
    case ast::NumericUnit::Pt:
      // Absolute lengths share one raw unit in which the factors are whole numbers: 1in is 9144,
      // and 72pt is 72 * 127 = 9144 as well.
      return Value(Length(Abs::raw(n * 127)));
    case ast::NumericUnit::Mm:
      return Value(Length(Abs::raw(n * 360)));
    case ast::NumericUnit::Cm:
      return Value(Length(Abs::raw(n * 3600)));
    case ast::NumericUnit::In:
      return Value(Length(Abs::raw(n * 9144)));
    case ast::NumericUnit::Em:
      return Value(Length(Abs::raw(0), Em(n)));
    case ast::NumericUnit::Rad:
      return Value(Angle::rad(n));
    case ast::NumericUnit::Deg:
      // The angle is built from radians, so 180deg becomes pi.
      return Value(Angle::rad(n * std::numbers::pi / 180));
    case ast::NumericUnit::Fr:
      return Value(Fr(n));
    case ast::NumericUnit::Percent:
      break;
  }
  // Percent gets here by its break: 50% is stored as 0.5.
  return Value(Ratio(n / 100));
}

// A node without a mode compares unequal to Math and so gets the global scope.
const Scope& library_scope(const IdeWorld& world, const LinkedNode& node) {
  const Library& library = world.library();
  return node.mode_after() == SyntaxMode::Math ? library.math().scope() : library.global().scope();
}

std::optional<Value> binding_value(const Scope* scope, std::string_view name) {
  if (!scope) return std::nullopt;
  const Binding* binding = scope->get(name);
  if (!binding) return std::nullopt;
  return binding->value();
}

}  // namespace

// Null means that the span was not stored. A stored empty result comes back as a pointer to an
// empty list, which saves tracing a fruitless span again.
const SharedVec<TracedValue>* AnalysisCache::find(Span span) const {
  auto it = m_values.find(span.raw());
  return it == m_values.end() ? nullptr : &it->second;
}

const SharedVec<TracedValue>& AnalysisCache::insert(Span span, SharedVec<TracedValue> values) {
  return m_values.insert_or_assign(span.raw(), std::move(values)).first->second;
}

// The steps go from cheap to costly, with the trace last. An empty list means that nothing is
// known: the node is no expression, has no usable span, or the trace saw no value.
SharedVec<TracedValue> analyze_expr(const IdeWorld& world, const LinkedNode& node, AnalysisCache* cache) {
  std::optional<ast::Expr> expr = ast::Expr::from_untyped(node.get());
  if (!expr) return {};
  if (std::optional<Value> literal = literal_value(*expr)) {
    SharedVec<TracedValue> out;
    out.push(TracedValue{std::move(*literal), std::nullopt});
    return out;
  }
  // A contextual expression is judged by its last child.
  if (node.kind() == SyntaxKind::Contextual) {
    if (std::optional<LinkedNode> last = node.children().next_back()) return analyze_expr(world, *last, cache);
  }
  if (const LinkedNode* parent = node.parent()) {
    bool in_access = parent->kind() == SyntaxKind::FieldAccess || parent->kind() == SyntaxKind::MathFieldAccess;
    // In `a.b` the node for `b` has an index above 0 and means nothing without its target, so the
    // whole access is analysed. The target `a` sits at index 0 and must not climb, or its own
    // value could not be asked for.
    if (in_access && node.index() > 0) return analyze_expr(world, *parent, cache);
  }
  // A detached span points to no source. It cannot be traced and must not become a cache key,
  // because unrelated nodes could then share one entry.
  if (node.span().is_detached()) return {};
  if (cache) {
    if (const SharedVec<TracedValue>* known = cache->find(node.span())) return *known;
    return cache->insert(node.span(), trace(world.upcast(), node.span()));
  }
  return trace(world.upcast(), node.span());
}

// Looks at the first traced value alone, even if the expression took on several. A value with a
// scope is returned as it is, and a string is taken as the path of a module to import.
std::optional<Value> analyze_import(const IdeWorld& world, const LinkedNode& source, AnalysisCache* cache) {
  Span span = source.span();
  SharedVec<TracedValue> values = analyze_expr(world, source, cache);
  if (values.empty()) return std::nullopt;
  const Value& value = values[0].first;
  if (value.scope()) return value;
  if (const SharedString* path = value.try_as<SharedString>()) return with_scratch_engine(world, *path, span);
  return std::nullopt;
}

// The engine borrows the local sink and route, so it must not outlive this call. What the import
// reports ends with the sink, and a failed import shows as nullopt.
std::optional<Value> with_scratch_engine(const IdeWorld& world, std::string_view path, Span span) {
  static const TraceTarget kNoTrace;
  const World& plain = world.upcast();
  const Library& library = plain.library();
  Sink sink = Sink::new_();
  Route route = Route::root();
  Engine engine{sink, route, library.routines(), &plain, &EmptyIntrospector::shared(), &kNoTrace, &library};
  SourceResult<Module> module = import_::import(engine, path, span);
  if (!module.is_ok()) return std::nullopt;
  return Value(module.release_value());
}

DocumentLabels analyze_document_labels(const PagedDocument& document) {
  DocumentLabels out;
  if (!document.introspector) return out;
  std::unordered_set<uint64_t> seen;
  for (const Content& elem : document.introspector->query_labelled()) {
    std::optional<Label> label = elem.header().label;
    // The first element with a given label wins; later ones with the same bits are skipped.
    if (!label || !seen.insert(std::bit_cast<uint64_t>(*label)).second) continue;
    Content target = elem;
    // A caption that is content takes the figure's place, and its body, if it has one, supplies
    // the text. Without such a caption the figure's own body is tried.
    if (elem.elem().name() == "figure") {
      Result<Value, FieldAccessError> caption = get_field_by_name(elem, "caption");
      if (caption.is_ok() && caption.value().is<Content>()) target = caption.value().as<Content>();
    }
    Result<Value, FieldAccessError> body = get_field_by_name(target, "body");
    SharedString detail = body.is_ok() && body.value().is<Content>() ? plain_text(body.value().as<Content>())
                                                                     : plain_text(target);
    out.labels.emplace_back(*label, std::move(detail));
  }
  // Border between the two groups: with 3 labels and 2 keys, split is 3, labels are at 0 to 2 and
  // keys at 3 and 4. push_label_entries cuts the list here, so no label may be added after this
  // line.
  out.split = out.labels.size();
  // Keys are listed as they come, even one equal to a label above.
  for (auto& [key, title] : BibliographyElem::keys(*document.introspector)) {
    if (key.empty()) continue;
    std::optional<SharedString> detail;
    if (title) detail = SharedString(*title);
    out.labels.emplace_back(Label::from_name(key), std::move(detail));
  }
  return out;
}

// The trace comes first. The lookup by name in the library serves callees for which it gave
// nothing.
std::optional<Value> resolve_callee_value(const IdeWorld& world, const LinkedNode& node, AnalysisCache* cache) {
  SharedVec<TracedValue> values = analyze_expr(world, node, cache);
  if (!values.empty()) return values[0].first;
  const Scope& scope = library_scope(world, node);
  if (std::optional<ast::Ident> ident = ast::Ident::from_untyped(node.get())) return binding_value(&scope, ident->get());
  if (std::optional<ast::MathIdent> ident = ast::MathIdent::from_untyped(node.get())) {
    return binding_value(&scope, ident->get());
  }
  if (std::optional<ast::FieldAccess> access = ast::FieldAccess::from_untyped(node.get())) {
    // One level of access is resolved this way: in `a.b.c` the target is no identifier, and the
    // answer is nullopt.
    std::optional<ast::Ident> target = access->target().cast<ast::Ident>();
    if (!target) return std::nullopt;
    std::optional<Value> module = binding_value(&scope, target->get());
    if (!module) return std::nullopt;
    return binding_value(module->scope(), access->field().get());
  }
  return std::nullopt;
}

}  // namespace runel
