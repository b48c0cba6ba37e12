/*
 * Offers the members of a value behind a dot, and the labels of the document.
 * complete_field_accesses finds the expression before the dot, has it analysed through the
 * context's cache and passes the first traced value with its styles to push_member_entries, which
 * gathers methods, scope members and fields. push_label_entries serves references, open `<` labels
 * and label parameters alike; it reads ctx.apply_from to tell which brackets are missing, so that
 * must be set before the call.
 */
#include "runel/ide/complete/field.h"

#include <array>
#include <string>

#include "runel/eval/field.h"
#include "runel/ide/analyze.h"
#include "runel/ide/complete/context.h"
#include "runel/layout/paged_document.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast.h"

namespace runel {

namespace {

// Deprecations of the members read here are the editor's business, not the completion's.
class DropWarnings final : public WarningSink {
 public:
  void emit(HintedString) override {}
};

// Field names that are read one by one through value_field, for the type with this short name.
// Unused places stay empty and end the list, so names are filled in from the front: length has 2
// and then 4 empty places.
struct FixedFields {
  std::string_view type;
  std::array<std::string_view, 6> names;
};

constexpr std::array kFixedFields = {
    FixedFields{"version", {"major", "minor", "patch"}},
    FixedFields{"length", {"em", "abs"}},
    FixedFields{"relative", {"ratio", "length"}},
    FixedFields{"stroke", {"paint", "thickness", "cap", "join", "dash", "miter-limit"}},
    FixedFields{"alignment", {"x", "y"}},
};

bool is_expr(const LinkedNode& node) { return ast::Expr::from_untyped(node.get()).has_value(); }

// Keeps the functions whose first parameter is called self, which are those that can be called on
// a value with a dot. Other values and functions in the scope are skipped.
void push_method_entries(CompletionContext& ctx, const Scope& scope) {
  for (const auto& [name, binding] : scope) {
    const Func* func = binding.value().try_as<Func>();
    if (!func) continue;
    std::optional<ParamInfo> first = func->params().next();
    if (first && first->name() == std::optional<std::string_view>("self")) {
      push_value_entry(ctx, name.view(), binding.value(), true, std::nullopt, std::nullopt);
    }
  }
}

// Analyses `target` and offers its members from `apply_from`; false when nothing is known of it.
bool offer_members(CompletionContext& ctx, const LinkedNode& target, size_t apply_from) {
  SharedVec<TracedValue> values = analyze_expr(ctx.world, target, ctx.analyses.get());
  if (values.empty()) return false;
  // Set after the check above, so that a false return leaves apply_from as it was for the next
  // completer.
  ctx.apply_from = apply_from;
  const TracedValue& first = values[0];
  // The styles are passed as a pointer into `values`, which lives until the members are pushed.
  push_member_entries(ctx, first.first, first.second ? &*first.second : nullptr);
  return true;
}

}  // namespace

namespace complete {

bool complete_field_accesses(CompletionContext& ctx) {
  const LinkedNode& leaf = ctx.leaf;
  SyntaxKind kind = leaf.kind();
  // The dot can also arrive as a text leaf instead of a Dot token, so both forms are accepted.
  bool text_dot = (kind == SyntaxKind::Text || kind == SyntaxKind::MathText) && leaf->leaf_text().view() == ".";
  if (kind == SyntaxKind::Dot || text_dot) {
    std::optional<LinkedNode> prev = leaf.prev_sibling();
    if (!prev) return false;
    // A text dot has to touch the expression: with `x` at 1 and of length 1, the dot must be at 2.
    // Behind a space it is punctuation.
    if (text_dot && prev->offset() + prev->len() != leaf.offset()) return false;
    if (!is_expr(*prev)) return false;
    const LinkedNode* parent = prev->parent();
    // Directly in markup a hash must stand before the expression, so `#x.` offers members while a
    // word with a full stop does not.
    if (parent && parent->kind() == SyntaxKind::Markup && prev->prev_sibling_kind() != SyntaxKind::Hash) {
      return false;
    }
    return offer_members(ctx, *prev, ctx.cursor);
  }
  if (kind == SyntaxKind::Ident || kind == SyntaxKind::MathIdent) {
    std::optional<LinkedNode> dot = leaf.prev_sibling();
    if (!dot || dot->kind() != SyntaxKind::Dot) return false;
    std::optional<LinkedNode> target = dot->prev_sibling();
    if (!target || !is_expr(*target)) return false;
    // Replaces the name that has been started: in `x.fo` entries apply from the `f`, whereas
    // behind a bare dot they apply at the cursor.
    return offer_members(ctx, *target, leaf.offset());
  }
  return false;
}

bool complete_open_labels(CompletionContext& ctx) {
  if (ctx.leaf.kind() != SyntaxKind::Error || !ctx.leaf->leaf_text().view().starts_with('<')) return false;
  // At the very start of the text the leaf lies after the cursor: no "<" has been typed yet.
  if (ctx.cursor <= ctx.leaf.offset()) return false;
  // Keeps the `<`: for a leaf at 10, apply_from is 11, and push_label_entries sees the bracket
  // before it and adds no second one.
  ctx.apply_from = ctx.leaf.offset() + 1;
  push_label_entries(ctx);
  return true;
}

}  // namespace complete

// Pushes methods first, then scope members, fixed fields and what the kind of value holds. styles
// may be null and matters for functions alone.
void push_member_entries(CompletionContext& ctx, const Value& value, const Styles* styles) {
  // Content has two sets of methods, those of its element and those of its type, which follow
  // below.
  if (const Content* content = value.try_as<Content>()) push_method_entries(ctx, content->elem().scope());
  Type ty = value.ty();
  push_method_entries(ctx, ty.scope());

  if (const Scope* scope = value.scope()) {
    for (const auto& [name, binding] : *scope) {
      push_value_entry(ctx, name.view(), binding.value(), true, std::nullopt, std::nullopt);
    }
  }

  DropWarnings warnings;
  for (const FixedFields& fixed : kFixedFields) {
    if (fixed.type != ty.short_name()) continue;
    for (std::string_view name : fixed.names) {
      if (name.empty()) break;
      MessageResult<Value> field = value_field(value, name, warnings);
      // A field that cannot be read from this value is left out without a message.
      if (field.is_ok()) push_value_entry(ctx, name, field.value(), false, std::nullopt, std::nullopt);
    }
  }

  switch (value.kind()) {
    case ValueKind::Symbol: {
      const Symbol& symbol = value.as<Symbol>();
      for (std::string_view modifier : symbol.modifiers()) {
        // Each modifier is tried on a fresh copy, so that they do not add up. One that the symbol
        // rejects is skipped.
        Symbol modified = symbol;
        if (!modified.apply_modifier(modifier).is_ok()) continue;
        CompletionEntry entry;
        entry.kind = CompletionEntryKind::Symbol;
        entry.symbol_text = modified.get();
        entry.label = SharedString(modifier);
        ctx.entries.push_back(std::move(entry));
      }
      break;
    }
    case ValueKind::Content:
      for (const auto& [name, field] : content_fields(value.as<Content>())) {
        push_value_entry(ctx, name.view(), field, false, std::nullopt, std::nullopt);
      }
      break;
    case ValueKind::Dict:
      for (const auto& [key, item] : value.as<Dict>()) {
        push_value_entry(ctx, key.view(), item, false, std::nullopt, std::nullopt);
      }
      break;
    case ValueKind::Args:
      for (const auto& [name, item] : value.as<Args>().to_named()) {
        push_value_entry(ctx, name.view(), item, false, std::nullopt, std::nullopt);
      }
      break;
    case ValueKind::Func: {
      std::optional<Element> element = value.as<Func>().element();
      // The fields of an element take their values from the styles in force, so without traced
      // styles there is nothing to show.
      if (!element || !styles) break;
      StyleChain chain(*styles);
      for (const NativeParamInfo& param : element->params()) {
        if (param.required) continue;
        std::optional<uint8_t> id = element->field_id(param.name);
        if (!id) continue;
        Result<Value, FieldAccessError> field = element->field_from_styles(*id, chain);
        if (field.is_ok()) push_value_entry(ctx, param.name, field.value(), false, std::nullopt, std::nullopt);
      }
      break;
    }
    default:
      break;
  }
}

void push_label_entries(CompletionContext& ctx) {
  if (!ctx.document) return;
  DocumentLabels found = analyze_document_labels(*ctx.document);
  // The character before the insertion point decides. After `@` no bracket is wanted, and labels
  // and keys are both listed. After `<` just the closing bracket can be missing, and elsewhere, as
  // in an argument, the opening one is needed too.
  char before = ctx.apply_from > 0 ? ctx.text[ctx.apply_from - 1] : '\0';
  bool open = false;
  bool close = false;
  size_t from = 0;
  size_t to = found.labels.size();
  if (before != '@') {
    open = before != '<';
    close = !ctx.text_after.starts_with('>');
    // Nearby text with "cite" selects the bibliography keys, otherwise labels are listed. With
    // split 3 and 5 entries, that is 3 to 4 or 0 to 2.
    if (text_before_window(ctx, 15).find("cite") != std::string_view::npos) {
      from = found.split;
    } else {
      to = found.split;
    }
  }
  for (size_t i = from; i < to; i++) {
    const auto& [label, detail] = found.labels[i];
    CompletionEntry entry;
    entry.kind = CompletionEntryKind::Label;
    std::string text(label.resolve().as_str());
    entry.label = SharedString(text);
    entry.detail = detail;
    // Behind `<`, with no `>` after the cursor, `intro` becomes `intro>`. If no bracket is
    // missing, apply_text stays unset and the label serves as it is.
    if (open || close) entry.apply_text = SharedString((open ? "<" : "") + text + (close ? ">" : ""));
    ctx.entries.push_back(std::move(entry));
  }
}

}  // namespace runel
