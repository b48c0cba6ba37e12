/*
 * Answers an editor's questions about a source text: its colours, the mode at the cursor, the
 * partner of a bracket, the prose ranges and the outline. Cursor positions arrive in UTF-16 units
 * while the syntax tree counts bytes, so positions are converted on the way in and out. Colouring
 * and bracket matching start from one kept source, which they copy under its lock so that the tree
 * work runs without it; only colouring changes the kept one. The other queries parse their text
 * afresh. Arrays go out malloc'ed, each with its own free entry.
 */
#include "highlight.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "arena.h"
#include "c_results.h"
#include "highlight_spans.h"
#include "runel/syntax/ast_markup.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/parser.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"
#include "words.h"

namespace runel::bridge {

namespace {

// NULL and invalid UTF-8 are absent.
std::optional<std::string_view> source_arg(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view view(text);
  if (validate_utf8(view).is_err()) return std::nullopt;
  return view;
}

// The one source of the colouring entry, made on first use and never emptied, and the spans of
// its latest text (when a call has finished them) for the next call to build on. The version counts
// the texts the source has held.
struct HighlightSourceSlot {
  std::mutex lock;
  std::optional<Source> source;
  // Rises by one whenever `source` takes a new text. A call remembers the value it saw, to find
  // out later whether another call has moved the source on.
  uint64_t version = 0;
  std::shared_ptr<const HighlightSpans> spans;
  // The spans belong to the present text only when this equals `version`. Both begin at 0, but the
  // first text raises `version` to 1, so the empty pointer is never taken for finished spans.
  uint64_t spans_version = 0;
};

HighlightSourceSlot& highlight_source_slot() {
  // Never destroyed: entries may run on other threads while the process exits.
  static HighlightSourceSlot* const slot = new HighlightSourceSlot;
  return *slot;
}

// A UTF-16 start and length of the byte range, none when empty or beyond 32 bits.
struct Units {
  uint32_t start;
  uint32_t length;
};
// `table` gives the UTF-16 offset for each byte offset. In "aéb" the é takes bytes 1 to 3; the
// table has 1 at byte 1 and 2 at byte 3, so the result is start 1, length 1.
std::optional<Units> units_of_range(const std::vector<uint64_t>& table, uint64_t start, uint64_t end) {
  // Testing `end` is enough to keep both lookups inside the table, as `start` is below it.
  if (start >= end || end >= table.size()) return std::nullopt;
  uint64_t u = table[start];
  uint64_t length = table[end] - u;
  // Checked in 64 bits before the casts, which would otherwise cut a large value to a wrong but
  // plausible one.
  if (length == 0 || u > UINT32_MAX || length > UINT32_MAX) return std::nullopt;
  return Units{static_cast<uint32_t>(u), static_cast<uint32_t>(length)};
}

// Pre-order over the linked tree with an explicit stack: `visit` returns whether to enter the node.
template <class Visit>
void walk_linked(const SyntaxNode& root, Visit&& visit) {
  LinkedNode top(root);
  if (!visit(top) || root.children().empty()) return;
  // One child list per open level, the deepest on top. For a root with A and B, where A holds x,
  // the order is root, A, x, B. Deep nesting grows this vector and not the call stack.
  std::vector<LinkedChildren> stack;
  stack.push_back(top.children());
  while (!stack.empty()) {
    // Held by value, so it stays valid when pushing its children makes the stack reallocate.
    std::optional<LinkedNode> next = stack.back().next();
    if (!next) {
      stack.pop_back();
      continue;
    }
    // Leaves get no child list: making one costs a parent record.
    if (visit(*next) && !next->get().children().empty()) stack.push_back(next->children());
  }
}

bool is_bracket_leaf(const LinkedNode& node) {
  switch (node.kind()) {
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
    case SyntaxKind::LeftBracket:
    case SyntaxKind::RightBracket:
    case SyntaxKind::LeftParen:
    case SyntaxKind::RightParen:
    case SyntaxKind::Dollar:
      return true;
    // In math a bracket can be a plain text leaf, so the character decides. Only a leaf of exactly
    // one byte counts: "(" does, a longer text that contains one does not.
    case SyntaxKind::MathText: {
      std::string_view text = node->leaf_text().view();
      return text.size() == 1 && std::string_view("()[]{}").find(text[0]) != std::string_view::npos;
    }
    default:
      return false;
  }
}

// A dollar sign is its own partner, as it both opens and closes an equation; `partner_start`
// therefore also has to compare ranges to tell the two apart.
std::optional<SyntaxKind> partner_kind(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::LeftBrace: return SyntaxKind::RightBrace;
    case SyntaxKind::RightBrace: return SyntaxKind::LeftBrace;
    case SyntaxKind::LeftBracket: return SyntaxKind::RightBracket;
    case SyntaxKind::RightBracket: return SyntaxKind::LeftBracket;
    case SyntaxKind::LeftParen: return SyntaxKind::RightParen;
    case SyntaxKind::RightParen: return SyntaxKind::LeftParen;
    case SyntaxKind::Dollar: return SyntaxKind::Dollar;
    default: return std::nullopt;
  }
}

// The byte offset where the partner of a bracket leaf starts.
std::optional<size_t> partner_start(const LinkedNode& leaf) {
  // Partners are looked for among siblings only, so a leaf without a parent has none.
  const LinkedNode* parent = leaf.parent();
  if (parent == nullptr) return std::nullopt;
  // Math delimiters need not be a matching pair of kinds, so position decides: the partners are
  // the first and the last child of the delimited node. A bracket character anywhere else in it
  // has no partner.
  if (leaf.kind() == SyntaxKind::MathText) {
    if (parent->kind() != SyntaxKind::MathDelimited) return std::nullopt;
    LinkedChildren children = parent->children();
    std::optional<LinkedNode> first = children.next();
    std::optional<LinkedNode> last = children.next_back();
    if (!first) return std::nullopt;
    // With a single child, `next` has already consumed it and `next_back` finds nothing, so that
    // child stands for both ends.
    if (!last) last = first;
    if (leaf.range() == first->range()) return last->offset();
    if (leaf.range() == last->range()) return first->offset();
    return std::nullopt;
  }
  std::optional<SyntaxKind> wanted = partner_kind(leaf.kind());
  if (!wanted) return std::nullopt;
  // Takes the first sibling of the wanted kind that is not the leaf itself. In "$x$" the signs
  // start at 0 and 2: from the one at 0 the range test skips it and gives 2, and from the one at 2
  // the search stops at 0.
  for (const LinkedNode& child : parent->children()) {
    if (child.kind() == *wanted && child.range() != leaf.range()) return child.offset();
  }
  return std::nullopt;
}

std::vector<ProseRangeRecord> collect_prose_ranges(const SyntaxNode& root, const std::vector<uint64_t>& table) {
  std::vector<IndexRange> merged;
  walk_linked(root, [&](const LinkedNode& node) {
    // Raw text is not prose, so its whole subtree is skipped, including text leaves inside it.
    if (node.kind() == SyntaxKind::Raw) return false;
    if ((node.kind() == SyntaxKind::Text || node.kind() == SyntaxKind::SmartQuote) && node.len() > 0) {
      IndexRange range = node.range();
      // The walk runs in text order, so comparing with the last range is enough. Leaves at 0..3,
      // 3..4 and 4..5, as in a word with an apostrophe, become one range 0..5; a leaf that starts
      // at 6 opens a new one.
      if (!merged.empty() && range.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, range.second);
      } else {
        merged.push_back(range);
      }
    }
    return true;
  });
  std::vector<ProseRangeRecord> out;
  out.reserve(merged.size());
  for (IndexRange range : merged) {
    // Converted only after merging, so one word yields one record. A range that does not fit 32
    // bits is left out.
    if (auto units = units_of_range(table, range.first, range.second)) out.push_back({units->start, units->length});
  }
  return out;
}

// The heading's words: text-like leaves as written, breaks as one space; comments, labels and the
// marker left out; everything else entered, so equations and code outside content add nothing.
std::string collect_heading_text(const SyntaxNode& heading) {
  std::string out;
  std::vector<const SyntaxNode*> stack{&heading};
  while (!stack.empty()) {
    const SyntaxNode& node = *stack.back();
    stack.pop_back();
    // In this switch `continue` goes on with the outer loop and so leaves the node's children
    // alone; only the default case falls through to pushing them.
    switch (node.kind()) {
      case SyntaxKind::Text:
      case SyntaxKind::Escape:
      case SyntaxKind::Shorthand:
      case SyntaxKind::SmartQuote:
      case SyntaxKind::Link:
        out += node.full_text().view();
        continue;
      case SyntaxKind::Space:
      case SyntaxKind::Linebreak:
      case SyntaxKind::Parbreak:
        out += ' ';
        continue;
      case SyntaxKind::LineComment:
      case SyntaxKind::BlockComment:
      case SyntaxKind::Label:
      case SyntaxKind::HeadingMarker:
        continue;
      default:
        break;
    }
    std::span<const SyntaxNode> children = node.children();
    // Pushed last to first, so that the first child is popped next and the title keeps the order
    // of the text.
    for (size_t i = children.size(); i-- > 0;) stack.push_back(&children[i]);
  }
  return out;
}

std::vector<HeadingRecord> collect_headings(const SyntaxNode& root, const std::vector<uint64_t>& table) {
  std::vector<HeadingRecord> out;
  walk_linked(root, [&](const LinkedNode& node) {
    // Other nodes are entered, and so are headings themselves, so a heading nested in another
    // node's content is found too.
    if (node.kind() != SyntaxKind::Heading) return true;
    std::string title = join_words(collect_heading_text(node.get()));
    uint64_t location = utf16_at(table, node.offset());
    std::optional<ast::Heading> heading = ast::Heading::from_untyped(node.get());
    uint64_t level = heading ? heading->depth() : 0;
    // Headings without any words are left out. The title is copied to C memory only once the
    // record is sure to be kept, as nothing would free it otherwise; from then on the outline's
    // free entry owns it.
    if (!title.empty() && location <= UINT32_MAX && level <= UINT32_MAX) {
      out.push_back(HeadingRecord{static_cast<uint32_t>(location), static_cast<uint32_t>(level), c_text(title)});
    }
    return true;
  });
  return out;
}

// The records in a malloc'ed array of exactly their count; NULL for none.
template <class T>
T* c_array(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  // Copies the records as they are, pointers included: a heading's title is not duplicated but
  // passes to the array, and the vector frees none of them when it goes.
  auto* out = static_cast<T*>(std::malloc(items.size() * sizeof(T)));
  if (out == nullptr) fatal("out of memory");
  std::copy(items.begin(), items.end(), out);
  return out;
}

}  // namespace

Source main_source_from_text(std::string_view text) { return Source::new_(project_file_id("main.rnl"), std::string(text)); }

// Tags below MathPunctuation keep their number, that one is moved to 21, and those after it go
// down by one to close the gap it leaves.
uint32_t highlight_kind(HighlightTag tag) {
  uint8_t value = tag.to_u8();
  if (value < HighlightTag::MathPunctuation) return value;
  if (value == HighlightTag::MathPunctuation) return 21;
  return value - 1;
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;

// Works in three steps: bring the kept source to this text under the lock, compute the spans
// without it, then take it again to store them. Calls on other threads can come in between, which
// the version numbers account for.
extern "C" HighlightResult runel_highlight(const char* source) noexcept {
  std::optional<std::string_view> text = bridge::source_arg(source);
  if (!text) return HighlightResult{nullptr, 0, nullptr, false};
  std::optional<runel::Source> kept;
  std::shared_ptr<const bridge::HighlightSpans> previous;
  size_t previous_len = 0;
  runel::IndexRange rebuilt{0, 0};
  bool unchanged = false;
  uint64_t version = 0;
  {
    bridge::HighlightSourceSlot& slot = bridge::highlight_source_slot();
    std::lock_guard lock(slot.lock);
    if (!slot.source) {
      slot.source = bridge::main_source_from_text(*text);
      slot.version++;
    } else if (slot.source->text() != *text) {
      // The old spans are a base for an update only if they describe the text about to be
      // replaced, so this and the old length must be read before `replace` and the new version. If
      // an earlier call has not finished its spans, `previous` stays empty and everything is
      // collected anew.
      if (slot.spans_version == slot.version) previous = slot.spans;
      previous_len = slot.source->text().size();
      rebuilt = slot.source->replace(*text);
      // When the text is the same but its spans are not finished, neither this branch nor the next
      // applies: the call collects them itself under the present version.
      slot.version++;
    } else if (slot.spans_version == slot.version) {
      previous = slot.spans;
      unchanged = true;
    }
    // A handle of our own: later calls edit the slot's, which first makes its record private.
    kept = *slot.source;
    version = slot.version;
  }
  std::shared_ptr<const bridge::HighlightSpans> spans;
  if (unchanged) {
    spans = previous;
  } else if (previous) {
    // The update may decline and return nothing; the full collection below then takes over.
    if (auto updated = bridge::update_highlight_spans(kept->root(), *text, *previous, previous_len, rebuilt)) {
      spans = std::make_shared<const bridge::HighlightSpans>(std::move(*updated));
    }
  }
  if (!spans) spans = std::make_shared<const bridge::HighlightSpans>(bridge::collect_highlight_spans(kept->root(), *text));
  {
    bridge::HighlightSourceSlot& slot = bridge::highlight_source_slot();
    std::lock_guard lock(slot.lock);
    // If this call took version 5 and another has since moved the source to 6, these spans
    // describe an older text. They still go to this caller but are not kept.
    if (slot.version == version) {
      slot.spans = spans;
      slot.spans_version = version;
    }
  }
  // The spans are shared with the slot and with other calls, so the caller gets a copy that it can
  // free.
  return HighlightResult{bridge::c_array(spans->spans), spans->spans.size(), nullptr, true};
}

extern "C" void runel_free_highlight_result(HighlightResult result) noexcept {
  if (result.items != nullptr && result.count != 0) std::free(result.items);
}

// Returns 0 for markup, 1 for code, 2 for math, 3 when no leaf or mode is found and 4 for a string
// inside math. An unusable source also gives 0.
extern "C" uint32_t runel_cursor_mode(const char* source, uint32_t cursor) noexcept {
  std::optional<std::string_view> text = bridge::source_arg(source);
  if (!text) return 0;
  size_t offset = bridge::utf16_to_byte_offset(*text, cursor);
  runel::SyntaxNode root = runel::parse(*text);
  // The leaf before the cursor decides, since what is typed next continues from it.
  std::optional<runel::LinkedNode> leaf = runel::LinkedNode(root).leaf_at(offset, runel::LinkedNode::Side::Before);
  if (!leaf) return 3;
  std::optional<runel::SyntaxMode> mode = leaf->mode_after();
  // Must come before the switch, which would report such a string as ordinary math.
  if (leaf->kind() == runel::SyntaxKind::Str && mode == runel::SyntaxMode::Math) return 4;
  if (leaf->kind() == runel::SyntaxKind::Error) {
    // Right after a hash with nothing valid behind it the parser leaves an error leaf; the user is
    // about to write code there, so the answer is 1 whatever mode the leaf reports.
    std::optional<runel::LinkedNode> prev = leaf->prev_leaf();
    if (prev && prev->kind() == runel::SyntaxKind::Hash) return 1;
  }
  if (!mode) return 3;
  switch (*mode) {
    case runel::SyntaxMode::Markup: return 0;
    case runel::SyntaxMode::Code: return 1;
    case runel::SyntaxMode::Math: return 2;
  }
  return 3;
}

extern "C" bool runel_find_matching_bracket(const char* source, uint32_t cursor, uint32_t* partner) noexcept {
  std::optional<std::string_view> text = bridge::source_arg(source);
  if (!text || partner == nullptr) return false;
  size_t offset = bridge::utf16_to_byte_offset(*text, cursor);
  // The colouring's kept tree, brought to this text on a copy of our own: an edit reparses only
  // around itself, where parsing all of a long text again took the editor's thread for long.
  std::optional<runel::Source> kept;
  {
    // Only the copy is made under the lock. The slot keeps its text, version and spans, so this
    // query never costs the colouring its base for the next update.
    bridge::HighlightSourceSlot& slot = bridge::highlight_source_slot();
    std::lock_guard lock(slot.lock);
    if (slot.source) kept = *slot.source;
  }
  if (!kept) {
    kept = bridge::main_source_from_text(*text);
  } else if (kept->text() != *text) {
    kept->replace(*text);
  }
  runel::LinkedNode linked(kept->root());
  // The bracket after the cursor wins over the one before it. In code with "(a)(b)" and the cursor
  // at 3, the leaf at 3 is chosen and the partner is at 5; at 6 no bracket follows, so the one at
  // 5 is used and gives 3.
  std::optional<runel::LinkedNode> leaf = linked.leaf_at(offset, runel::LinkedNode::Side::After);
  if (!leaf || !bridge::is_bracket_leaf(*leaf)) leaf = linked.leaf_at(offset, runel::LinkedNode::Side::Before);
  if (!leaf || !bridge::is_bracket_leaf(*leaf)) return false;
  std::optional<size_t> start = bridge::partner_start(*leaf);
  if (!start) return false;
  uint64_t units = bridge::utf16_at(bridge::utf16_offset_table(*text), *start);
  // `partner` is written only on success; on each false return the caller's value stays as it was.
  if (units > UINT32_MAX) return false;
  *partner = static_cast<uint32_t>(units);
  return true;
}

// An unusable source and a text without prose both give NULL and 0, so the caller can't tell them
// apart here.
extern "C" TextRangesResult runel_text_ranges(const char* source) noexcept {
  std::optional<std::string_view> text = bridge::source_arg(source);
  if (!text) return TextRangesResult{nullptr, 0};
  runel::SyntaxNode root = runel::parse(*text);
  std::vector<ProseRangeRecord> ranges = bridge::collect_prose_ranges(root, bridge::utf16_offset_table(*text));
  return TextRangesResult{bridge::c_array(ranges), ranges.size()};
}

extern "C" void runel_free_text_ranges(ProseRangeRecord* items, uint64_t count) noexcept {
  if (items != nullptr && count != 0) std::free(items);
}

// Unlike the other entries it says why it failed. The message is allocated too, so the result has
// to be freed even then. A valid text without headings succeeds with NULL items and count 0.
extern "C" OutlineResult runel_outline(const char* source) noexcept {
  if (source == nullptr) return OutlineResult{nullptr, 0, bridge::c_text("null source pointer"), false};
  std::optional<std::string_view> text = bridge::source_arg(source);
  if (!text) return OutlineResult{nullptr, 0, bridge::c_text("source is not valid UTF-8"), false};
  runel::SyntaxNode root = runel::parse(*text);
  std::vector<HeadingRecord> headings = bridge::collect_headings(root, bridge::utf16_offset_table(*text));
  return OutlineResult{bridge::c_array(headings), headings.size(), nullptr, true};
}

extern "C" void runel_free_outline_result(OutlineResult result) noexcept {
  if (result.items != nullptr && result.count != 0) {
    for (uint64_t i = 0; i < result.count; i++) std::free(result.items[i].title);
    std::free(result.items);
  }
  // Outside the test above, because a failed outline has an error but no items. On success it is
  // NULL, which `free` accepts.
  std::free(result.error);
}
