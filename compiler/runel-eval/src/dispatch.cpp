// The expression dispatcher: one switch over the expression kinds.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding.h"
#include "call.h"
#include "closure.h"
#include "code.h"
#include "flow.h"
#include "import.h"
#include "markup.h"
#include "markup_reuse.h"
#include "math.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/func.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/utils/stack.h"

namespace runel {

namespace {

// Nesting reaches the dispatcher again within a few frames, however deep the source or the
// calls go, so checking here keeps every path of the evaluator off the thread stack's end. The red
// zone covers the widest stretch between two visits (a native function with its own recursion).
constexpr size_t kRedZone = (size_t{256} << 10) * stack::kScale;
constexpr size_t kSegmentSize = (size_t{4} << 20) * stack::kScale;

template <class T>
SourceResult<Value> as_value(SourceResult<T> result) {
  if (result.is_err()) return Err(result.release_error());
  return Value(result.release_value());
}

Value symbol_of(char32_t c) { return Value(Symbol::runtime_char(c)); }

SourceResult<Value> dispatch(Vm& vm, ast::Expr expr) {
  using K = ast::Expr::Kind;
  Span span = expr.span();
  switch (expr.kind()) {
    case K::Text:
      return Value(eval_text(*expr.cast<ast::Text>()));
    case K::Space:
      return Value(eval_space(*expr.cast<ast::Space>()));
    case K::Linebreak:
      return Value(eval_linebreak(*expr.cast<ast::Linebreak>()));
    case K::Parbreak:
      return Value(eval_parbreak(*expr.cast<ast::Parbreak>()));
    case K::Escape:
      return symbol_of(expr.cast<ast::Escape>()->get());
    case K::Shorthand:
      return symbol_of(expr.cast<ast::Shorthand>()->get());
    case K::SmartQuote:
      return as_value(eval_smart_quote(vm, *expr.cast<ast::SmartQuote>()));
    case K::Strong:
      return as_value(eval_strong(vm, *expr.cast<ast::Strong>()));
    case K::Emph:
      return as_value(eval_emph(vm, *expr.cast<ast::Emph>()));
    case K::Raw:
      return as_value(eval_raw(vm, *expr.cast<ast::Raw>()));
    case K::Link:
      return as_value(eval_link(vm, *expr.cast<ast::Link>()));
    case K::Label:
      return eval_label(vm, *expr.cast<ast::Label>());
    case K::Ref:
      return as_value(eval_ref(vm, *expr.cast<ast::Ref>()));
    case K::Heading:
      return as_value(eval_heading(vm, *expr.cast<ast::Heading>()));
    case K::ListItem:
      return as_value(eval_list_item(vm, *expr.cast<ast::ListItem>()));
    case K::EnumItem:
      return as_value(eval_enum_item(vm, *expr.cast<ast::EnumItem>()));
    case K::TermItem:
      return as_value(eval_term_item(vm, *expr.cast<ast::TermItem>()));
    case K::Equation:
      return as_value(eval_equation(vm, *expr.cast<ast::Equation>()));
    case K::Math:
      return as_value(eval_math(vm, *expr.cast<ast::Math>()));
    case K::MathText:
      return Value(eval_math_text(*expr.cast<ast::MathText>()));
    case K::MathIdent:
      return eval_math_ident(vm, *expr.cast<ast::MathIdent>());
    case K::MathFieldAccess:
      return eval_math_field_access(vm, *expr.cast<ast::MathFieldAccess>());
    case K::MathShorthand:
      return symbol_of(expr.cast<ast::MathShorthand>()->get());
    case K::MathAlignPoint:
      return Value(eval_math_align_point());
    case K::MathCall:
      return eval_math_call(vm, *expr.cast<ast::MathCall>());
    case K::MathDelimited:
      return as_value(eval_math_delimited(vm, *expr.cast<ast::MathDelimited>()));
    case K::MathAttach:
      return as_value(eval_math_attach(vm, *expr.cast<ast::MathAttach>()));
    case K::MathPrimes:
      return Value(eval_math_primes(*expr.cast<ast::MathPrimes>()));
    case K::MathFrac:
      return as_value(eval_math_frac(vm, *expr.cast<ast::MathFrac>()));
    case K::MathRoot:
      return as_value(eval_math_root(vm, *expr.cast<ast::MathRoot>()));
    case K::Ident:
      return eval_ident(vm, *expr.cast<ast::Ident>());
    case K::None:
      return Value::none();
    case K::Auto:
      return Value::auto_();
    case K::Bool:
      return Value(expr.cast<ast::Bool>()->get());
    case K::Int:
      return Value(expr.cast<ast::Int>()->get());
    case K::Float:
      return Value(expr.cast<ast::Float>()->get());
    case K::Numeric:
      return eval_numeric(*expr.cast<ast::Numeric>());
    case K::Str:
      return Value::str(expr.cast<ast::Str>()->get());
    case K::CodeBlock:
      return eval_code_block(vm, *expr.cast<ast::CodeBlock>());
    case K::ContentBlock:
      return as_value(eval_content_block(vm, *expr.cast<ast::ContentBlock>()));
    case K::Parenthesized:
      return eval_expr(vm, expr.cast<ast::Parenthesized>()->expr());
    case K::Array:
      return as_value(eval_array(vm, *expr.cast<ast::Array>()));
    case K::Dict:
      return as_value(eval_dict(vm, *expr.cast<ast::Dict>()));
    case K::Unary:
      return eval_unary(vm, *expr.cast<ast::Unary>());
    case K::Binary:
      return eval_binary(vm, *expr.cast<ast::Binary>());
    case K::FieldAccess:
      return eval_field_access(vm, *expr.cast<ast::FieldAccess>());
    case K::FuncCall:
      return eval_func_call(vm, *expr.cast<ast::FuncCall>());
    case K::Closure:
      return eval_closure_expr(vm, *expr.cast<ast::Closure>());
    case K::LetBinding:
      return eval_let_binding(vm, *expr.cast<ast::LetBinding>());
    case K::DestructAssignment:
      return eval_destruct_assignment(vm, *expr.cast<ast::DestructAssignment>());
    case K::SetRule:
      return Err(misplaced_rule_error("set", span));
    case K::ShowRule:
      return Err(misplaced_rule_error("show", span));
    case K::Contextual:
      return as_value(eval_contextual(vm, *expr.cast<ast::Contextual>()));
    case K::Conditional:
      return eval_conditional(vm, *expr.cast<ast::Conditional>());
    case K::WhileLoop:
      return eval_while(vm, *expr.cast<ast::WhileLoop>());
    case K::ForLoop:
      return eval_for(vm, *expr.cast<ast::ForLoop>());
    case K::ModuleImport:
      return eval_import(vm, *expr.cast<ast::ModuleImport>());
    case K::ModuleInclude:
      return as_value(eval_include(vm, *expr.cast<ast::ModuleInclude>()));
    case K::LoopBreak:
      return eval_break(vm, *expr.cast<ast::LoopBreak>());
    case K::LoopContinue:
      return eval_continue(vm, *expr.cast<ast::LoopContinue>());
    case K::FuncReturn:
      return eval_return(vm, *expr.cast<ast::FuncReturn>());
  }
  return Err(not_evaluated_yet(span, "this expression"));
}

}  // namespace

SourceResult<Value> eval_expr(Vm& vm, ast::Expr expr) {
  Span span = expr.span();
  // The value stays in its result, which is handed on as it is: no moves out and back in.
  SourceResult<Value> result = stack::maybe_grow(kRedZone, kSegmentSize, [&] { return dispatch(vm, expr); });
  if (result.is_err()) return result;
  Value& value = result.value();
  // Only content and functions carry a span of their own; other values skip the call, and so
  // does a function that has its span already (the usual callee: a bound closure).
  if (value.is<Content>() || (value.is<Func>() && value.as<Func>().span().is_detached())) {
    value = std::move(value).spanned(span);
  }
  vm.trace_at(span, value);
  return result;
}

namespace {

// Whether an equation's content follows from its syntax and the values its identifiers stand for
// alone: math text, shorthands, attachments, fractions, roots, delimiters and identifiers, none of
// them erroneous. Collects the identifiers in source order.
bool equation_names(const SyntaxNode& equation, std::vector<const SyntaxNode*>& names) {
  if (equation.erroneous()) return false;
  std::vector<const SyntaxNode*> pending = {&equation};
  while (!pending.empty()) {
    const SyntaxNode& node = *pending.back();
    pending.pop_back();
    switch (node.kind()) {
      case SyntaxKind::Equation:
      case SyntaxKind::Math:
      case SyntaxKind::MathAttach:
      case SyntaxKind::MathFrac:
      case SyntaxKind::MathRoot:
      case SyntaxKind::MathDelimited:
      case SyntaxKind::MathPrimes:
        // Reversed, so that identifiers are met in source order.
        for (auto it = node.children().rbegin(); it != node.children().rend(); ++it) pending.push_back(&*it);
        break;
      case SyntaxKind::MathIdent: names.push_back(&node); break;
      case SyntaxKind::MathText:
      case SyntaxKind::MathShorthand:
      case SyntaxKind::MathAlignPoint:
      case SyntaxKind::Space:
      case SyntaxKind::Linebreak:
      case SyntaxKind::Dollar:
      case SyntaxKind::Hat:
      case SyntaxKind::Underscore:
      case SyntaxKind::Slash:
      case SyntaxKind::Root:
        if (node.is_inner()) return false;
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

struct TopNames::Names {
  explicit Names(const Vm& of) : vm(&of) { known.reserve(kKnown); }
  static constexpr size_t kKnown = 32;
  const Vm* vm;
  // The top scope the bindings were found in, as it was.
  const Scope::Entry* entries = nullptr;
  size_t size = 0;
  // A few names, in code and in math; a null binding for a name bound nowhere. The hash of a
  // library binding's value, once asked: the library's values never change.
  struct Known {
    std::string name;
    bool in_math;
    const Binding* binding;
    std::optional<u128> value_hash;
    // The element whose field the name is; none for a name of the scopes.
    const void* owner = nullptr;
  };
  std::vector<Known> known;
};

namespace {

thread_local TopNames::Names* t_top_names = nullptr;

// A name's binding, and where its value's hash is kept when it may be.
struct FoundName {
  const Binding* binding;
  std::optional<u128>* value_hash = nullptr;
};

// The binding `name` stands for, as `Scopes::find` or, in math, `Scopes::find_in_math` answer it.
FoundName find_name(const Vm& vm, std::string_view name, bool in_math) {
  TopNames::Names* names = t_top_names;
  if (names == nullptr || names->vm != &vm || !vm.scopes.pushed().empty()) {
    return {in_math ? vm.scopes.find_in_math(name) : vm.scopes.find(name)};
  }
  const Scope& top = vm.scopes.top();
  if (names->entries != top.begin() || names->size != top.size()) {
    names->known.clear();
    names->entries = top.begin();
    names->size = top.size();
  }
  // Outside the top scope, with no scope entered, a binding is the library's.
  auto of = [&](TopNames::Names::Known& known) {
    const auto* at = reinterpret_cast<const char*>(known.binding);
    const bool local = at >= reinterpret_cast<const char*>(top.begin()) && at < reinterpret_cast<const char*>(top.end());
    return FoundName{known.binding, known.binding != nullptr && !local ? &known.value_hash : nullptr};
  };
  // A document's equations and tables name a handful: a short list is searched faster than a table.
  for (TopNames::Names::Known& known : names->known) {
    if (known.owner == nullptr && known.in_math == in_math && known.name == name) return of(known);
  }
  const Binding* binding = in_math ? vm.scopes.find_in_math(name) : vm.scopes.find(name);
  if (names->known.size() == TopNames::Names::kKnown) return {binding};
  return of(names->known.emplace_back(TopNames::Names::Known{std::string(name), in_math, binding, std::nullopt}));
}

// The field `name` of the element's scope, which never changes.
const Binding* find_field(const Element& element, std::string_view name) {
  TopNames::Names* names = t_top_names;
  if (names == nullptr) return element.scope().get(name);
  const void* owner = &element.vtable();
  for (const TopNames::Names::Known& known : names->known) {
    if (known.owner == owner && known.name == name) return known.binding;
  }
  const Binding* binding = element.scope().get(name);
  if (names->known.size() < TopNames::Names::kKnown) {
    names->known.push_back(TopNames::Names::Known{std::string(name), false, binding, std::nullopt, owner});
  }
  return binding;
}

// The digest of the values an equation's identifiers stand for, in order; none when one is unbound
// or deprecated.
std::optional<u128> equation_digest(const Vm& vm, std::span<const SyntaxNode* const> names) {
  StableHasher h;
  for (const SyntaxNode* name : names) {
    const FoundName found = find_name(vm, name->leaf_text().view(), true);
    if (found.binding == nullptr || found.binding->deprecation() != nullptr) return std::nullopt;
    h.write_str(name->leaf_text().view());
    // The digest is only compared with earlier digests in this process, so a predefined
    // symbol, the most common binding here, is written as its table's address, and another value
    // as its own hash.
    const Value& value = found.binding->value();
    std::span<const VariantEntry> table;
    if (value.kind() == ValueKind::Symbol) table = value.as<Symbol>().predefined_table();
    h.write_u8(table.empty() ? 0 : 1);
    if (table.empty()) {
      if (found.value_hash != nullptr && *found.value_hash) {
        h.write_u128(**found.value_hash);
        continue;
      }
      StableHasher own;
      value.hash(own);
      const u128 hash = own.finish128();
      if (found.value_hash != nullptr) *found.value_hash = hash;
      h.write_u128(hash);
    } else {
      h.write_usize(reinterpret_cast<uintptr_t>(table.data()));
      h.write_usize(table.size());
    }
  }
  return h.finish128();
}

// Which of the elements whose constructor makes their content from its arguments alone, reading
// and reporting nothing else (the parts of a table) the element is, counted from one; 0 for others.
unsigned builds_from_args(const Element& element) {
  const ContentVtable* vtable = &element.vtable();
  if (vtable == &TableElem::vtable()) return 1;
  if (vtable == &TableHeader::vtable()) return 2;
  if (vtable == &TableCell::vtable()) return 3;
  if (vtable == &TableFooter::vtable()) return 4;
  return 0;
}

// The element a call's callee names: an identifier, or a field of one, bound to such an element.
std::optional<Element> callee_element(const Vm& vm, const SyntaxNode& callee) {
  if (callee.kind() == SyntaxKind::Ident) {
    const Binding* found = find_name(vm, callee.leaf_text().view(), false).binding;
    if (found == nullptr || found->deprecation() != nullptr) return std::nullopt;
    const Value& value = found->value();
    if (value.kind() != ValueKind::Func) return std::nullopt;
    return value.as<Func>().element();
  }
  if (callee.kind() != SyntaxKind::FieldAccess || callee.erroneous()) return std::nullopt;
  std::span<const SyntaxNode> parts = callee.children();
  if (parts.size() != 3 || parts[2].kind() != SyntaxKind::Ident) return std::nullopt;
  std::optional<Element> target = callee_element(vm, parts[0]);
  if (!target) return std::nullopt;
  const Binding* field = find_field(*target, parts[2].leaf_text().view());
  if (field == nullptr || field->deprecation() != nullptr || field->value().kind() != ValueKind::Func) {
    return std::nullopt;
  }
  return field->value().as<Func>().element();
}

// Whether a call's content follows from its syntax and the elements it and the calls in its
// arguments name alone: calls whose arguments are literals, content blocks of text and spaces, and
// such calls, none of them erroneous. Collects the callees, outermost first.
bool call_names(const SyntaxNode& call, std::vector<const SyntaxNode*>& names) {
  if (call.erroneous()) return false;
  std::vector<const SyntaxNode*> pending = {&call};
  while (!pending.empty()) {
    const SyntaxNode& node = *pending.back();
    pending.pop_back();
    switch (node.kind()) {
      case SyntaxKind::FuncCall: {
        std::span<const SyntaxNode> parts = node.children();
        if (parts.size() != 2 || parts[1].kind() != SyntaxKind::Args) return false;
        names.push_back(&parts[0]);
        pending.push_back(&parts[1]);
        break;
      }
      case SyntaxKind::Args:
        for (auto it = node.children().rbegin(); it != node.children().rend(); ++it) pending.push_back(&*it);
        break;
      case SyntaxKind::Named: {
        // The name is syntax alone; the colon and spaces pass as leaves.
        std::span<const SyntaxNode> parts = node.children();
        if (parts.empty() || parts[0].kind() != SyntaxKind::Ident) return false;
        for (size_t i = parts.size(); i-- > 1;) pending.push_back(&parts[i]);
        break;
      }
      case SyntaxKind::ContentBlock:
        for (const SyntaxNode& part : node.children()) {
          if (part.kind() == SyntaxKind::Markup) {
            for (const SyntaxNode& item : part.children())
              if (item.kind() != SyntaxKind::Text && item.kind() != SyntaxKind::Space) return false;
          } else if (part.kind() != SyntaxKind::LeftBracket && part.kind() != SyntaxKind::RightBracket) {
            return false;
          }
        }
        break;
      case SyntaxKind::Int:
      case SyntaxKind::Float:
      case SyntaxKind::Numeric:
      case SyntaxKind::Str:
      case SyntaxKind::Bool:
      case SyntaxKind::None:
      case SyntaxKind::Auto:
      case SyntaxKind::LeftParen:
      case SyntaxKind::RightParen:
      case SyntaxKind::Comma:
      case SyntaxKind::Colon:
      case SyntaxKind::Space:
        if (node.is_inner()) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// The digest of the elements the callees name, in order; none unless each names a table part.
std::optional<u128> call_digest(const Vm& vm, std::span<const SyntaxNode* const> callees) {
  // The parts named, three bits each under the count: the digest is the list itself while it
  // fits, and compared only with earlier digests in this process.
  constexpr size_t kExact = 38;
  u128 parts = 0;
  StableHasher h;
  for (const SyntaxNode* callee : callees) {
    std::optional<Element> element = callee_element(vm, *callee);
    const unsigned part = element ? builds_from_args(*element) : 0;
    if (part == 0) return std::nullopt;
    if (callees.size() <= kExact) {
      parts = parts << 3 | part;
    } else {
      h.write_u8(static_cast<uint8_t>(part));
    }
  }
  if (callees.size() <= kExact) return parts | static_cast<u128>(callees.size()) << 120;
  return h.finish128();
}

// A digest above in the form the store asks it in, over the evaluation's `Vm`.
template <std::optional<u128> (*Digest)(const Vm&, std::span<const SyntaxNode* const>)>
std::optional<u128> digest_with(const void* vm, std::span<const SyntaxNode* const> names) {
  return Digest(*static_cast<const Vm*>(vm), names);
}

}  // namespace

TopNames::TopNames(const Vm& vm) : m_names(std::make_unique<Names>(vm)), m_outer(t_top_names) {
  t_top_names = m_names.get();
}

TopNames::~TopNames() { t_top_names = m_outer; }

namespace {

// Evaluates an item that may recurse, with room on the stack, and hands its content to `put`
// straight from the result: one move of the content instead of two.
template <class Put, class Eval>
std::optional<SourceResult<void>> put_evaluated(const Put& put, const Eval& eval) {
  SourceResult<Content> result = stack::maybe_grow(kRedZone, kSegmentSize, eval);
  if (result.is_err()) return SourceResult<void>(Err(result.release_error()));
  put(std::move(result.value()));
  return SourceResult<void>();
}

// The items of push_markup_item made afresh, with no store to ask: `put` takes the content.
// Nullopt for any other item.
template <class Put>
std::optional<SourceResult<void>> make_markup_item(Vm& vm, ast::Expr expr, Put&& put) {
  using K = ast::Expr::Kind;
  auto put_result = [&](auto eval) { return put_evaluated(put, eval); };
  switch (expr.kind()) {
    case K::Text: put(eval_text(*expr.cast<ast::Text>())); return SourceResult<void>();
    case K::Space: put(eval_space(*expr.cast<ast::Space>())); return SourceResult<void>();
    case K::Parbreak: put(eval_parbreak(*expr.cast<ast::Parbreak>())); return SourceResult<void>();
    case K::Strong: return put_result([&] { return eval_strong(vm, *expr.cast<ast::Strong>()); });
    case K::Emph: return put_result([&] { return eval_emph(vm, *expr.cast<ast::Emph>()); });
    case K::Heading: return put_result([&] { return eval_heading(vm, *expr.cast<ast::Heading>()); });
    case K::ListItem: return put_result([&] { return eval_list_item(vm, *expr.cast<ast::ListItem>()); });
    case K::EnumItem: return put_result([&] { return eval_enum_item(vm, *expr.cast<ast::EnumItem>()); });
    case K::TermItem: return put_result([&] { return eval_term_item(vm, *expr.cast<ast::TermItem>()); });
    case K::Ref:
      if (expr.cast<ast::Ref>()->supplement()) return std::nullopt;
      return put_result([&] { return eval_ref(vm, *expr.cast<ast::Ref>()); });
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<SourceResult<void>> markup_item_alone(Vm& vm, ast::Expr expr, std::optional<Content>& out) {
  if (vm.inspected) return std::nullopt;
  const Span span = expr.span();
  return make_markup_item(vm, expr, [&](Content&& content) {
    Content& made = out.emplace(std::move(content));
    if (made.span().is_detached()) made.set_span(span);
  });
}

namespace {

// Content moves out of line, so the item goes into the list once and gets its span there.
struct PushItem {
  std::vector<Content>& items;
  Span span;
  void operator()(Content&& content) const {
    Content& item = items.emplace_back(std::move(content));
    if (item.span().is_detached()) item.set_span(span);
  }
};

// Out of line: its frame, with the store's walks, is not paid by an evaluation that keeps nothing.
[[gnu::noinline]] std::optional<SourceResult<void>> push_found_or_kept(Vm& vm, ast::Expr expr,
                                                                      std::vector<Content>& items);

}  // namespace

std::optional<SourceResult<void>> push_markup_item(Vm& vm, ast::Expr expr, std::vector<Content>& items,
                                                   bool keeping) {
  // A traced item takes the general path, which records its value.
  if (vm.inspected) return std::nullopt;
  // An evaluation that keeps nothing finds nothing either: it makes each item, with no walks or
  // digests for the store.
  if (!keeping) return make_markup_item(vm, expr, PushItem{items, expr.span()});
  return push_found_or_kept(vm, expr, items);
}

namespace {

std::optional<SourceResult<void>> push_found_or_kept(Vm& vm, ast::Expr expr, std::vector<Content>& items) {
  using K = ast::Expr::Kind;
  const Span span = expr.span();
  const PushItem push{items, span};
  auto push_result = [&](auto eval) { return put_evaluated(push, eval); };
  // Markup evaluated before and unchanged since gives back the content it gave then.
  auto push_kept = [&](auto eval, auto keep) -> std::optional<SourceResult<void>> {
    std::optional<SourceResult<void>> done = push_result(eval);
    if (done->is_ok()) keep(items.back());
    return done;
  };
  // A node whose bodies hold text and spaces only gives back the content it gave before.
  auto push_node = [&](auto eval) -> std::optional<SourceResult<void>> {
    const SyntaxNode& node = expr.to_untyped();
    // Only a plain node was kept, and its record, held by the entry, stays as it was: a node found
    // is plain without a walk over its children.
    if (std::optional<Content> kept = markup_reuse::find_node(node)) {
      items.push_back(std::move(*kept));
      return SourceResult<void>();
    }
    if (!markup_reuse::plain(node)) return push_result(eval);
    return push_kept(eval, [&](const Content& made) { markup_reuse::keep_node(node, made); });
  };
  switch (expr.kind()) {
    case K::Text: {
      const ast::Text text = *expr.cast<ast::Text>();
      if (std::optional<Content> kept = markup_reuse::find_text(span, text.get())) {
        items.push_back(std::move(*kept));
        return SourceResult<void>();
      }
      return push_kept([&] { return SourceResult<Content>(eval_text(text)); },
                       [&](const Content& made) { markup_reuse::keep_text(span, text.get(), made); });
    }
    case K::Space: push(eval_space(*expr.cast<ast::Space>())); return SourceResult<void>();
    case K::Parbreak: push(eval_parbreak(*expr.cast<ast::Parbreak>())); return SourceResult<void>();
    case K::Strong: return push_node([&] { return eval_strong(vm, *expr.cast<ast::Strong>()); });
    case K::Emph: return push_node([&] { return eval_emph(vm, *expr.cast<ast::Emph>()); });
    case K::Heading: return push_node([&] { return eval_heading(vm, *expr.cast<ast::Heading>()); });
    case K::ListItem: return push_node([&] { return eval_list_item(vm, *expr.cast<ast::ListItem>()); });
    case K::EnumItem: return push_node([&] { return eval_enum_item(vm, *expr.cast<ast::EnumItem>()); });
    case K::TermItem: return push_node([&] { return eval_term_item(vm, *expr.cast<ast::TermItem>()); });
    // An equation kept for this very record is found again while its identifiers stand for the
    // same values; the record, held by the entry, is unchanged, so its syntax is not walked again.
    case K::Equation: {
      const SyntaxNode& node = expr.to_untyped();
      if (std::optional<Content> kept = markup_reuse::find_named(node, digest_with<equation_digest>, &vm)) {
        items.push_back(std::move(*kept));
        return SourceResult<void>();
      }
      std::vector<const SyntaxNode*> names;
      if (!equation_names(node, names)) return std::nullopt;
      const std::optional<u128> bound = equation_digest(vm, names);
      if (!bound) return std::nullopt;
      return push_kept([&] { return eval_equation(vm, *expr.cast<ast::Equation>()); }, [&](const Content& made) {
        markup_reuse::keep_named(node, made, *bound, std::move(names), digest_with<equation_digest>);
      });
    }
    // A call of table parts with plain arguments: its content is the one made before, with the
    // field hashes already in its box.
    case K::FuncCall: {
      const SyntaxNode& node = expr.to_untyped();
      if (std::optional<Content> kept = markup_reuse::find_named(node, digest_with<call_digest>, &vm)) {
        items.push_back(std::move(*kept));
        return SourceResult<void>();
      }
      std::vector<const SyntaxNode*> callees;
      if (!call_names(node, callees)) return std::nullopt;
      const std::optional<u128> bound = call_digest(vm, callees);
      if (!bound) return std::nullopt;
      SourceResult<Value> value = eval_expr(vm, expr);
      if (value.is_err()) return SourceResult<void>(Err(value.release_error()));
      const bool content = value.value().kind() == ValueKind::Content;
      Content& made = items.emplace_back(display(std::move(value.value())).spanned(span));
      if (content) markup_reuse::keep_named(node, made, *bound, std::move(callees), digest_with<call_digest>);
      return SourceResult<void>();
    }
    // A supplement is markup of any kind: only a bare reference follows from its syntax alone.
    case K::Ref:
      if (expr.cast<ast::Ref>()->supplement()) return std::nullopt;
      return push_node([&] { return eval_ref(vm, *expr.cast<ast::Ref>()); });
    default: return std::nullopt;
  }
}

}  // namespace

Diagnostics misplaced_rule_error(std::string_view keyword, Span span) {
  return Diagnostics{CompilerDiagnostic::error_at(
      span, SharedString(std::string(keyword) + " is only allowed directly in code and content blocks"))};
}

Diagnostics not_evaluated_yet(Span span, std::string_view what) {
  return diag::internal_error(std::string(what) + " are not evaluated yet").into_diagnostics(span);
}

}  // namespace runel
