#include "highlight_spans.h"

#include <algorithm>
#include <span>

#include "highlight.h"
#include "runel/syntax/linked_node.h"
#include "utf16.h"

namespace runel::bridge {

namespace {

// UTF-16 offsets of the bytes from `start` on: `base` plus the table's entry.
struct Utf16Window {
  std::vector<uint64_t> table;
  size_t start = 0;
  uint64_t base = 0;
};

Utf16Window window_over(std::string_view text, size_t start, size_t end, uint64_t base) {
  return Utf16Window{utf16_offset_table(text.substr(start, end - start)), start, base};
}

void push_span(const Utf16Window& window, const LinkedNode& node, std::vector<HighlightSpanRecord>& out) {
  std::optional<HighlightTag> tag = highlight(node);
  if (!tag) return;
  IndexRange range = node.range();
  // Empty, outside the window's text, or beyond 32 bits: no span.
  if (range.first >= range.second || range.first < window.start ||
      range.second - window.start >= window.table.size()) {
    return;
  }
  uint64_t start = window.base + window.table[range.first - window.start];
  uint64_t length = window.base + window.table[range.second - window.start] - start;
  if (length == 0 || start > UINT32_MAX || length > UINT32_MAX) return;
  out.push_back(HighlightSpanRecord{static_cast<uint32_t>(start), static_cast<uint32_t>(length), highlight_kind(*tag)});
}

// The node's span and its subtree's, in pre-order, with an explicit stack.
void collect_subtree(const LinkedNode& top, const Utf16Window& window, std::vector<HighlightSpanRecord>& out) {
  push_span(window, top, out);
  if (top->children().empty()) return;
  std::vector<LinkedChildren> stack;
  stack.push_back(top.children());
  while (!stack.empty()) {
    std::optional<LinkedNode> next = stack.back().next();
    if (!next) {
      stack.pop_back();
      continue;
    }
    push_span(window, *next, out);
    // Leaves get no child list: making one costs a parent record.
    if (!next->get().children().empty()) stack.push_back(next->children());
  }
}

// A child that stops the colouring of its neighbours from looking past it: not trivia itself, so no
// sibling lookup skips it, and holding a leaf that is not trivia (nor an error, which leaf lookups
// pass over), so no leaf lookup does. Only direct children are searched: a child whose leaves lie
// deeper counts as no anchor, which only widens what is coloured afresh.
bool is_anchor(const SyntaxNode& child) {
  auto is_stop = [](const SyntaxNode& node) { return !node.kind().is_trivia() && !node.is_error(); };
  if (!is_stop(child)) return false;
  if (child.children().empty()) return true;
  for (const SyntaxNode& inner : child.children()) {
    if (inner.children().empty() && is_stop(inner)) return true;
  }
  return false;
}

}  // namespace

HighlightSpans collect_highlight_spans(const SyntaxNode& root, std::string_view text) {
  Utf16Window window = window_over(text, 0, text.size(), 0);
  HighlightSpans out;
  out.units = window.table.back();
  LinkedNode top(root);
  push_span(window, top, out.spans);
  for (const LinkedNode& child : top.children()) {
    size_t first = out.spans.size();
    collect_subtree(child, window, out.spans);
    out.children.push_back({child.offset(), child.len(), first, out.spans.size(), window.table[child.offset() + child.len()]});
  }
  return out;
}

std::optional<HighlightSpans> update_highlight_spans(const SyntaxNode& root, std::string_view text,
                                                     const HighlightSpans& previous, size_t previous_len,
                                                     IndexRange rebuilt) {
  std::span<const SyntaxNode> children = root.children();
  const size_t n = children.size();
  const size_t m = previous.children.size();
  std::vector<size_t> offsets(n + 1, 0);
  for (size_t i = 0; i < n; i++) offsets[i + 1] = offsets[i] + children[i].len();

  // The children that touch the rebuilt bytes, then out to the nearest anchor on each side.
  size_t lo = static_cast<size_t>(std::lower_bound(offsets.begin() + 1, offsets.end(), rebuilt.first) - offsets.begin()) - 1;
  size_t hi = static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end() - 1, rebuilt.second) - offsets.begin());
  lo = std::min(lo, n);
  hi = std::max(hi, lo);
  while (lo > 0) {
    if (is_anchor(children[--lo])) break;
  }
  while (hi < n) {
    if (is_anchor(children[hi++])) break;
  }
  // The children kept on each side must be the old ones, at their old places.
  if (lo > m || n - hi > m - lo) return std::nullopt;
  const auto byte_delta = static_cast<int64_t>(text.size()) - static_cast<int64_t>(previous_len);
  for (size_t i = 0; i < lo; i++) {
    if (previous.children[i].offset != offsets[i] || previous.children[i].len != children[i].len()) return std::nullopt;
  }
  for (size_t i = hi; i < n; i++) {
    const HighlightSpans::Child& old = previous.children[i - n + m];
    if (static_cast<int64_t>(old.offset) + byte_delta != static_cast<int64_t>(offsets[i]) ||
        old.len != children[i].len()) {
      return std::nullopt;
    }
  }

  // The kept children's text is the old text, so the old offsets give the UTF-16 lengths around.
  uint64_t base = lo > 0 ? previous.children[lo - 1].units_end : 0;
  uint64_t suffix = hi < n ? previous.units - (hi - n + m > 0 ? previous.children[hi - n + m - 1].units_end : 0) : 0;
  Utf16Window window = window_over(text, offsets[lo], offsets[hi], base);
  HighlightSpans out;
  out.units = base + window.table.back() + suffix;
  // Positions past 32 bits are dropped, which a shift cannot tell: such texts are coloured in full.
  if (out.units > UINT32_MAX || previous.units > UINT32_MAX) return std::nullopt;
  const int64_t unit_delta = static_cast<int64_t>(out.units) - static_cast<int64_t>(previous.units);

  // The root's own span covers the whole text, so it is made anew.
  LinkedNode top(root);
  std::optional<HighlightTag> root_tag = highlight(top);
  if (root_tag && out.units > 0) {
    out.spans.push_back(HighlightSpanRecord{0, static_cast<uint32_t>(out.units), highlight_kind(*root_tag)});
  }
  // The kept children's spans in one piece each side, the rebuilt ones' walked in their place.
  size_t kept_before = lo > 0 ? previous.children[lo - 1].last : previous.children.empty() ? 0 : previous.children[0].first;
  size_t first_before = m > 0 ? previous.children[0].first : 0;
  const auto span_delta = static_cast<int64_t>(out.spans.size()) - static_cast<int64_t>(first_before);
  out.spans.reserve(previous.spans.size() + 64);
  out.spans.insert(out.spans.end(), previous.spans.begin() + static_cast<ptrdiff_t>(first_before),
                   previous.spans.begin() + static_cast<ptrdiff_t>(kept_before));
  out.children.resize(n);
  for (size_t i = 0; i < lo; i++) {
    const HighlightSpans::Child& old = previous.children[i];
    out.children[i] = {old.offset, old.len, static_cast<size_t>(static_cast<int64_t>(old.first) + span_delta),
                       static_cast<size_t>(static_cast<int64_t>(old.last) + span_delta), old.units_end};
  }

  // LinkedNodes only for the rebuilt children, reached from whichever end is nearer.
  std::vector<LinkedNode> fresh;
  fresh.reserve(hi - lo);
  LinkedChildren linked = top.children();
  if (lo <= n - hi) {
    for (size_t i = 0; i < hi; i++) {
      std::optional<LinkedNode> child = linked.next();
      if (i >= lo) fresh.push_back(std::move(*child));
    }
  } else {
    for (size_t i = n; i-- > lo;) {
      std::optional<LinkedNode> child = linked.next_back();
      if (i < hi) fresh.push_back(std::move(*child));
    }
    std::reverse(fresh.begin(), fresh.end());
  }
  for (size_t i = lo; i < hi; i++) {
    size_t first = out.spans.size();
    collect_subtree(fresh[i - lo], window, out.spans);
    out.children[i] = {offsets[i], children[i].len(), first, out.spans.size(), base + window.table[offsets[i + 1] - offsets[lo]]};
  }

  if (hi < n) {
    const HighlightSpans::Child& first_kept = previous.children[hi - n + m];
    const HighlightSpans::Child& last_kept = previous.children[m - 1];
    const auto shift = static_cast<int64_t>(out.spans.size()) - static_cast<int64_t>(first_kept.first);
    size_t from = out.spans.size();
    out.spans.insert(out.spans.end(), previous.spans.begin() + static_cast<ptrdiff_t>(first_kept.first),
                     previous.spans.begin() + static_cast<ptrdiff_t>(last_kept.last));
    for (size_t s = from; s < out.spans.size(); s++) {
      out.spans[s].start = static_cast<uint32_t>(static_cast<int64_t>(out.spans[s].start) + unit_delta);
    }
    for (size_t i = hi; i < n; i++) {
      const HighlightSpans::Child& old = previous.children[i - n + m];
      out.children[i] = {offsets[i], old.len, static_cast<size_t>(static_cast<int64_t>(old.first) + shift),
                         static_cast<size_t>(static_cast<int64_t>(old.last) + shift),
                         static_cast<uint64_t>(static_cast<int64_t>(old.units_end) + unit_delta)};
    }
  }
  return out;
}

}  // namespace runel::bridge
