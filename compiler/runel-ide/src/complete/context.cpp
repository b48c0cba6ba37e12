/*
 * Carries a completion request from the cursor to the finished list. complete() finds the leaf
 * before the cursor, builds one CompletionContext and hands it to the specific completers in turn;
 * if none of them returns true, the one for the syntax mode runs. They all work on the shared
 * context: apply_from says where the replaced text starts, and the push helpers append to entries.
 * These two make up the returned Completions.
 */
#include "runel/ide/complete/context.h"

#include <algorithm>
#include <array>
#include <string>

#include "runel/ide/analyze.h"
#include "runel/ide/complete/field.h"
#include "runel/ide/docs.h"
#include "runel/ide/ide_world.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/source.h"
#include "runel/syntax/syntax_kind.h"

namespace runel {

namespace {

constexpr std::array kContentBracketFuncs = {"emph",      "footnote", "highlight", "overline", "quote", "smallcaps",
                                             "strike",    "strong",   "sub",       "super",    "underline"};
constexpr std::array kBlockFuncs = {"figure", "grid", "stack", "table"};
constexpr std::array kBreakFuncs = {"colbreak", "linebreak", "pagebreak", "parbreak"};

template <class List>
bool listed(const List& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Picks the brackets to add behind a function's name, with `${}` as the place to type next. The
// order counts: math uses parentheses whatever the function is, and a function with nothing to
// fill in is settled before its name is looked up.
std::string_view call_form(const CompletionContext& ctx, const Func& func) {
  if (ctx.leaf.mode_after() == SyntaxMode::Math) return "(${})";
  // Stays true for an empty parameter list too, so such a function is completed with the
  // placeholder behind the closed parentheses.
  bool only_self = true;
  for (const ParamInfo& param : func.params()) {
    if (param.name() != std::optional<std::string_view>("self")) {
      only_self = false;
      break;
    }
  }
  if (only_self) return "()${}";
  std::optional<std::string_view> name = func.name();
  if (!name) return "(${})";
  if (listed(kContentBracketFuncs, *name)) return "[${}]";
  if (listed(kBlockFuncs, *name)) return "(\n  ${}\n)";
  if (listed(kBreakFuncs, *name)) return "()${}";
  return "(${})";
}

// Moves `pos` back to the start of the character it falls into.
size_t char_start(std::string_view text, size_t pos) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character: if a two-byte character lies at 4 and
  // 5, position 5 goes back to 4. The end of the text counts as a start and is not read.
  pos = std::min(pos, text.size());
  while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) pos--;
  return pos;
}

}  // namespace

// The cursor must not exceed the text size, since substr throws beyond it; complete() clamps it
// first. apply_from starts at the cursor, so a completer that leaves it alone inserts without
// replacing anything.
CompletionContext::CompletionContext(const IdeWorld& world, const PagedDocument* document, const Source& source,
                                     LinkedNode leaf, size_t cursor, bool requested_explicitly)
    : world(world),
      text(source.text()),
      text_before(text.substr(0, cursor)),
      text_after(text.substr(cursor)),
      leaf(std::move(leaf)),
      document(document),
      cursor(cursor),
      apply_from(cursor),
      requested_explicitly(requested_explicitly),
      analyses(std::make_unique<AnalysisCache>()) {}

// Defaulted here, where AnalysisCache is a full type that the unique_ptr can delete.
CompletionContext::~CompletionContext() = default;

void push_value_entry(CompletionContext& ctx, std::optional<std::string_view> label, const Value& value,
                      bool with_call_brackets, std::optional<CompletionEntryKind> kind,
                      std::optional<std::string_view> detail) {
  // A name such as `my key` cannot follow a dot, so it is inserted as `at("my key")` unless call
  // brackets apply.
  bool at_form = label && !is_identifier(*label);
  CompletionEntry entry;
  entry.label = label ? SharedString(*label) : value.repr();

  if (detail) {
    entry.detail = SharedString(*detail);
  } else if (value.is<Func>() || value.is<Type>()) {
    if (std::optional<Docs> docs = value_docs(ctx.world, value)) entry.detail = docs->summary();
  } else if (!value.is<Symbol>()) {
    SharedString repr = value.repr();
    // Without a given label the label is the repr already, and showing it twice would add nothing.
    if (repr != entry.label) entry.detail = std::move(repr);
  }

  std::string_view text = entry.label.view();
  const Func* func = value.try_as<Func>();
  // If a bracket already follows the cursor, no second pair is added.
  if (with_call_brackets && func && !ctx.text_after.starts_with('(') && !ctx.text_after.starts_with('[')) {
    entry.apply_text = SharedString(std::string(text) + std::string(call_form(ctx, *func)));
  } else if (at_form) {
    entry.apply_text = SharedString("at(\"" + std::string(text) + "\")");
  } else if (text.size() >= 2 && text.starts_with('"') && ctx.text_after.starts_with('"') && text.ends_with('"')) {
    entry.apply_text = SharedString(text.substr(0, text.size() - 1));
  }

  // A given kind wins over the value's own, and symbol_text then stays unset even for a symbol.
  if (kind) {
    entry.kind = *kind;
  } else if (func) {
    entry.kind = CompletionEntryKind::Function;
  } else if (value.is<Type>()) {
    entry.kind = CompletionEntryKind::Type;
  } else if (const Symbol* symbol = value.try_as<Symbol>()) {
    entry.kind = CompletionEntryKind::Symbol;
    entry.symbol_text = symbol->get();
  } else {
    entry.kind = CompletionEntryKind::Constant;
  }
  ctx.entries.push_back(std::move(entry));
}

void push_snippet_entry(CompletionContext& ctx, std::string_view label, std::string_view snippet,
                        std::string_view description) {
  CompletionEntry entry;
  entry.apply_text = SharedString(snippet);
  entry.detail = SharedString(description);
  entry.kind = CompletionEntryKind::Syntax;
  entry.label = SharedString(label);
  ctx.entries.push_back(std::move(entry));
}

// Changes the entries collected so far, so it has to run after the last push. An entry without
// apply text would insert its label, which is therefore what gets wrapped.
void wrap_all_applies(CompletionContext& ctx, std::string_view prefix, std::string_view suffix) {
  for (CompletionEntry& entry : ctx.entries) {
    std::string_view body = entry.apply_text ? entry.apply_text->view() : entry.label.view();
    entry.apply_text = SharedString(std::string(prefix) + std::string(body) + std::string(suffix));
  }
}

// Counts bytes, not characters, and can return a little more than size, because the start moves
// back to a character boundary.
std::string_view text_before_window(const CompletionContext& ctx, size_t size) {
  size_t start = ctx.cursor > size ? ctx.cursor - size : 0;
  start = char_start(ctx.text, start);
  return ctx.text.substr(start, ctx.cursor - start);
}

namespace complete {

std::optional<Completions> complete(const IdeWorld& world, const PagedDocument* document, const Source& source,
                                    size_t cursor, bool requested_explicitly) {
  // Has to come before the leaf lookup and the context, which both rely on a cursor inside the
  // text and between characters.
  cursor = char_start(source.text(), cursor);
  LinkedNode root(source.root());
  std::optional<LinkedNode> leaf = root.leaf_at(cursor, LinkedNode::Side::Before);
  if (!leaf) return std::nullopt;
  CompletionContext ctx(world, document, source, std::move(*leaf), cursor, requested_explicitly);
  std::optional<SyntaxMode> mode = ctx.leaf.mode_after();
  if (!mode) return std::nullopt;

  // The short circuit turns the order into a priority. A completer that returns true without
  // pushing an entry still ends the search, and the caller then gets an empty list.
  bool done = complete_field_accesses(ctx) || complete_open_labels(ctx) ||
              complete_imports(ctx) || complete_rules(ctx) || complete_params(ctx);
  if (!done) {
    // The results are ignored, as no further completer follows.
    switch (*mode) {
      case SyntaxMode::Markup:
        complete_markup(ctx);
        break;
      case SyntaxMode::Math:
        complete_math(ctx);
        break;
      case SyntaxMode::Code:
        complete_code(ctx);
        break;
    }
  }
  return Completions{ctx.apply_from, std::move(ctx.entries)};
}


}  // namespace complete

}  // namespace runel
