/*
 * Holds the completers for markup, math and code that complete() turns to when no specific one has
 * taken the request. Each judges from the leaf and the cursor what is being typed, sets
 * ctx.apply_from and then pushes labels, raw languages, scope names or snippets. Several cases
 * where nothing has been started yet wait for an explicit request. offer_code_completions is the
 * common end for code and for markup that is about to turn into code.
 */
#include "runel/ide/complete/markup.h"

#include <algorithm>
#include <vector>

#include "runel/ide/complete/context.h"
#include "runel/ide/complete/field.h"
#include "runel/ide/complete/scope.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/syntax/scanner.h"
#include "runel/syntax/syntax_kind.h"
#include "snippets.h"

namespace runel {

namespace {

void push_snippets(CompletionContext& ctx, std::span<const snippets::Snippet> table) {
  for (const snippets::Snippet& snippet : table) push_snippet_entry(ctx, snippet.label, snippet.text, snippet.detail);
}

// Where an identifier starting at `at` ends: `at` itself when none starts there.
size_t identifier_end(std::string_view text, size_t at) {
  // A hyphen is accepted inside a name but not at its start. In "```rust" the identifier that
  // starts at 3 ends at 7.
  Scanner scanner(text);
  scanner.jump(at);
  if (scanner.done() || !(scanner.peek() == U'_' || is_id_start(scanner.peek()))) return at;
  scanner.eat();
  while (!scanner.done() && (scanner.peek() == U'_' || scanner.peek() == U'-' || is_id_continue(scanner.peek()))) {
    scanner.eat();
  }
  return scanner.cursor();
}

// Moves `pos` back to the start of the character it falls into.
size_t boundary_before(std::string_view text, size_t pos) {
  // The clamp keeps the result usable for substr whatever position comes in.
  pos = std::min(pos, text.size());
  while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) pos--;
  return pos;
}

// Changes A to Z and no other byte, so multi-byte characters survive.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void push_raw_languages(CompletionContext& ctx) {
  for (const RawLanguage& language : RawElem::languages()) {
    std::vector<std::string> tags = language.extensions;
    std::string name = lower_ascii(language.name);
    // The lower-case name is a tag as well, unless an extension already equals it. A language Rust
    // with the extension rs gets the tags rs and rust: rs is inserted, and the detail reads "rs or
    // rust".
    if (std::find(tags.begin(), tags.end(), name) == tags.end()) tags.push_back(std::move(name));
    // complete_raw_language measures the typed tag as an identifier, so other tags are dropped; a
    // language left without a tag is skipped.
    std::erase_if(tags, [](const std::string& tag) { return !is_identifier(tag); });
    if (tags.empty()) continue;
    CompletionEntry entry;
    entry.kind = CompletionEntryKind::Constant;
    entry.label = SharedString(language.name);
    entry.apply_text = SharedString(tags.front());
    entry.detail = SharedString(join_with_or(tags));
    ctx.entries.push_back(std::move(entry));
  }
}

// Three backticks at the leaf: the language tag after them, when the cursor ends it.
std::optional<bool> complete_raw_language(CompletionContext& ctx) {
  // The result has three meanings for complete_markup: nullopt lets it go on, while true ends its
  // search with or without entries. The clamp keeps substr from throwing.
  size_t start = boundary_before(ctx.text, std::min(ctx.leaf.offset(), ctx.text.size()));
  if (!ctx.text.substr(start).starts_with("```")) return std::nullopt;
  size_t tag = start;
  while (tag < ctx.text.size() && ctx.text[tag] == '`') tag++;
  if (identifier_end(ctx.text, tag) != ctx.cursor) return true;  // typing past the tag: nothing to offer
  // With "```ru" at 0, tag is 3 and the identifier ends at 5: a cursor at 5 replaces `ru`, while
  // one at 4 was turned away above.
  ctx.apply_from = tag;
  push_raw_languages(ctx);
  return true;
}

// True behind `context` and behind the equals sign of a let binding, where code is expected
// although the leaf may still be markup. The parent check keeps out other equals signs.
bool follows_let_equals_or_context(const CompletionContext& ctx) {
  std::optional<LinkedNode> previous = ctx.leaf.prev_leaf();
  if (!previous) return false;
  if (previous->kind() == SyntaxKind::Context) return true;
  const LinkedNode* parent = previous->parent();
  return previous->kind() == SyntaxKind::Eq && parent != nullptr && parent->kind() == SyntaxKind::LetBinding;
}

}  // namespace

// Two words give "a or b", three give "a, b, or c", and an empty list gives an empty string.
std::string join_with_or(std::span<const std::string> words) {
  std::string out;
  for (size_t i = 0; i < words.size(); i++) {
    if (i > 0) {
      if (words.size() > 2) out += ",";
      out += i + 1 == words.size() ? " or " : " ";
    }
    out += words[i];
  }
  return out;
}

// Behind a hash a narrower filter applies and the last snippet is left out. The order of
// snippets::code() therefore matters, and the table must not be empty, or size() - 1 would wrap
// around.
void offer_code_completions(CompletionContext& ctx, bool after_hash) {
  offer_scope_completions(ctx, after_hash ? not_color_alignment_direction() : admits_any_value(), true);
  std::span<const snippets::Snippet> table = snippets::code();
  push_snippets(ctx, after_hash ? table.first(table.size() - 1) : table);
}

namespace complete {

bool complete_markup(CompletionContext& ctx) {
  // A cursor before the marker's `@` (at the start of the file) is not in the reference.
  if (ctx.leaf.kind() == SyntaxKind::RefMarker && ctx.cursor > ctx.leaf.offset()) {
    // The `@` stays and the rest of the marker is replaced.
    ctx.apply_from = ctx.leaf.offset() + 1;
    push_label_entries(ctx);
    return true;
  }
  if (ctx.leaf.kind() == SyntaxKind::Text && ctx.text_before.ends_with('@')) {
    ctx.apply_from = ctx.cursor;
    push_label_entries(ctx);
    return true;
  }
  if (follows_let_equals_or_context(ctx)) {
    ctx.apply_from = ctx.cursor;
    offer_code_completions(ctx, false);
    return true;
  }
  if (std::optional<bool> handled = complete_raw_language(ctx)) return *handled;
  // Ordinary typing gets this far too, and without an explicit request it gets no snippets.
  if (!ctx.requested_explicitly) return false;
  ctx.apply_from = ctx.cursor;
  push_snippets(ctx, snippets::markup());
  return true;
}

bool complete_math(CompletionContext& ctx) {
  // A name that has been started is replaced from its first byte, with or without an explicit
  // request.
  if (ctx.leaf.kind() == SyntaxKind::MathText || ctx.leaf.kind() == SyntaxKind::MathIdent) {
    ctx.apply_from = ctx.leaf.offset();
  } else if (!ctx.requested_explicitly) {
    return false;
  } else {
    ctx.apply_from = ctx.cursor;
  }
  offer_scope_completions(ctx, admits_any_value(), true);
  push_snippets(ctx, snippets::math());
  return true;
}

bool complete_code(CompletionContext& ctx) {
  const LinkedNode* parent = ctx.leaf.parent();
  SyntaxKind kind = ctx.leaf.kind();
  if (kind == SyntaxKind::Ident) {
    // The name of a named argument or dictionary entry: whatever is typed there is new.
    if (parent != nullptr && parent->kind() == SyntaxKind::Named && ctx.leaf.index() == 0) return false;
    ctx.apply_from = ctx.leaf.offset();
    offer_code_completions(ctx, false);
    return true;
  }
  if (kind == SyntaxKind::Hash) {
    // The hash itself stays in the text, and entries go behind it.
    ctx.apply_from = ctx.cursor;
    offer_code_completions(ctx, true);
    return true;
  }
  // Tokens behind which a new expression can begin. They lead to an offer on explicit request
  // alone, and not when their direct parent is a dictionary.
  static constexpr SyntaxKind kOpenings[] = {SyntaxKind::Shebang,   SyntaxKind::LineComment, SyntaxKind::BlockComment,
                                             SyntaxKind::Space,     SyntaxKind::Parbreak,    SyntaxKind::LeftBrace,
                                             SyntaxKind::LeftParen, SyntaxKind::Comma,       SyntaxKind::Colon};
  bool in_dict = parent != nullptr && parent->kind() == SyntaxKind::Dict;
  if (ctx.requested_explicitly && !in_dict && std::find(std::begin(kOpenings), std::end(kOpenings), kind) != std::end(kOpenings)) {
    ctx.apply_from = ctx.cursor;
    offer_code_completions(ctx, false);
    return true;
  }
  return false;
}

}  // namespace complete

}  // namespace runel
