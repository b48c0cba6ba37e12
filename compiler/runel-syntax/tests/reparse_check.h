// Helpers for the reparser and source tests: the promises an edited tree must keep (equal to a
// fresh parse, numbered in order, untouched nodes keeping their spans), a generator of documents
// that mix the syntaxes, and a generator of random edits on character boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runel/syntax/parser.h"
#include "runel/syntax/source.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/hash.h"

namespace runel::reparse_test {

// One node of a tree as it stood: where it was and what it was called.
struct NodeRecord {
  size_t offset;
  size_t len;
  SyntaxKind kind;
  Span span;
};

inline void collect_nodes(const SyntaxNode& node, size_t offset, std::vector<NodeRecord>& out) {
  out.push_back({offset, node.len(), node.kind(), node.span()});
  for (const SyntaxNode& child : node.children()) {
    collect_nodes(child, offset, out);
    offset += child.len();
  }
}

inline std::vector<NodeRecord> collect_nodes(const SyntaxNode& root) {
  std::vector<NodeRecord> out;
  collect_nodes(root, 0, out);
  return out;
}

// Every span carries the file; each node's number lies in its interval, below its own upper end,
// and each child's subtree lies after the previous sibling's and inside the parent's interval.
inline bool numbering_holds(const SyntaxNode& node, FileId id, uint64_t lo, uint64_t hi, std::string& why) {
  if (node.span().id() != id) {
    why = "span without the file id";
    return false;
  }
  const uint64_t number = node.span().number();
  const uint64_t upper = node.upper();
  if (number < lo || number >= hi || upper <= number || upper > hi) {
    why = "number " + std::to_string(number) + " (upper " + std::to_string(upper) + ") outside " +
          std::to_string(lo) + ".." + std::to_string(hi);
    return false;
  }
  uint64_t next = number + 1;
  for (const SyntaxNode& child : node.children()) {
    if (!numbering_holds(child, id, next, upper, why)) return false;
    next = child.upper();
  }
  return true;
}

inline std::string dump_tree(const SyntaxNode& node, int depth = 0) {
  std::string out(static_cast<size_t>(depth) * 2, ' ');
  out += node.kind().debug_name();
  if (!node.is_inner()) {
    out += " \"";
    out += node.leaf_text().view();
    out += "\"";
  }
  out += "\n";
  for (const SyntaxNode& child : node.children()) out += dump_tree(child, depth + 1);
  return out;
}

// The node whose children the rebuilt run replaced, with its offset: the deepest node containing
// the range that has no child containing the range other than one exactly equal to it.
inline std::pair<const SyntaxNode*, size_t> spliced_parent(const SyntaxNode& root, IndexRange range) {
  const SyntaxNode* node = &root;
  size_t offset = 0;
  for (bool deeper = true; deeper;) {
    deeper = false;
    size_t at = offset;
    for (const SyntaxNode& child : node->children()) {
      const size_t end = at + child.len();
      if (at <= range.first && range.second <= end && !(at == range.first && end == range.second)) {
        node = &child;
        offset = at;
        deeper = true;
        break;
      }
      at = end;
    }
  }
  return {node, offset};
}

// A copy of the tree that shares no inner record with it, so it holds no cached hash.
inline SyntaxNode unshared_copy(const SyntaxNode& node) {
  SyntaxNode copy = node;
  for (SyntaxNode& child : copy.children_mut()) child = unshared_copy(child);
  return copy;
}

struct EditCheck {
  // Empty when all holds, otherwise what broke.
  std::string problem;
  // Untouched nodes that were renumbered as neighbours of the spliced run, for lack of room.
  size_t renumbered = 0;
};

// Checks `after`, the source `before` was edited into by replacing `replaced` with
// `replacement_len` bytes, with `rebuilt` the range the edit reported.
inline EditCheck check_edit(const std::vector<NodeRecord>& before, const Source& after, IndexRange replaced,
                            size_t replacement_len, IndexRange rebuilt) {
  EditCheck result;
  const std::string_view text = after.text();
  if (after.root().full_text().view() != text) return {"tree text differs from the source text"};
  if (after.lines().line_starts().size() != lines(text).size()) return {"line index out of step"};
  SyntaxNode fresh = parse(text);
  if (!after.root().spanless_eq(fresh)) {
    return {"differs from a full parse\n--- reparsed\n" + dump_tree(after.root()) + "--- parsed\n" + dump_tree(fresh)};
  }
  // Records kept from before the edit keep their hashes; the rebuilt ones must not.
  if (hash128(after.root()) != hash128(unshared_copy(after.root()))) return {"a stale hash survived the edit"};
  std::string why;
  if (!numbering_holds(after.root(), after.id(), Span::kNumberStart, Span::kFullRange, why)) return {why};
  if (rebuilt.first > replaced.first || rebuilt.second < replaced.first + replacement_len ||
      rebuilt.second > text.size()) {
    return {"rebuilt range " + std::to_string(rebuilt.first) + ".." + std::to_string(rebuilt.second) +
            " does not cover the replacement"};
  }

  // Nodes wholly outside the rebuilt range, mapped into the new text, must be found by their old
  // spans at their old place. An empty node on the range's edge may belong to either side. When
  // the gap between the run's neighbours is too small, the splice renumbers a window of them, so
  // the spliced node's other children may change their numbers, but nothing else may.
  auto [parent, parent_offset] = spliced_parent(after.root(), rebuilt);
  const size_t parent_end = parent_offset + parent->len();
  const size_t removed = replaced.second - replaced.first;
  std::unordered_map<uint64_t, NodeRecord> by_span;
  for (const NodeRecord& node : collect_nodes(after.root())) by_span.emplace(node.span.raw(), node);
  for (const NodeRecord& node : before) {
    const size_t end = node.offset + node.len;
    size_t expected;
    if (end <= rebuilt.first && (node.len > 0 || node.offset < rebuilt.first)) {
      expected = node.offset;
    } else if (node.offset >= replaced.second && node.offset + replacement_len - removed >= rebuilt.second &&
               (node.len > 0 || node.offset + replacement_len - removed > rebuilt.second)) {
      expected = node.offset + replacement_len - removed;
    } else {
      continue;
    }
    auto found = by_span.find(node.span.raw());
    if (found != by_span.end() && found->second.offset == expected && found->second.len == node.len &&
        found->second.kind == node.kind) {
      continue;
    }
    if (expected >= parent_offset && expected + node.len <= parent_end) {
      result.renumbered++;
      continue;
    }
    return {"untouched " + std::string(node.kind.debug_name()) + " at " + std::to_string(node.offset) +
            " lost its span (rebuilt " + std::to_string(rebuilt.first) + ".." + std::to_string(rebuilt.second) + ")"};
  }
  return result;
}

// ---- Random documents and edits --------------------------------------------------------------------

class Generator {
 public:
  explicit Generator(uint32_t seed) : m_rng(seed) {}

  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

  // Markup of roughly `budget` pieces: paragraphs with headings, lists, emphasis, embedded code,
  // content blocks, strings, math, raw text and comments.
  std::string markup(int budget, int depth = 0) {
    std::string out;
    while (budget-- > 0) out += markup_piece(depth);
    return out;
  }

  // A random edit of `text`: a range on character boundaries and a replacement.
  std::pair<IndexRange, std::string> edit(std::string_view text) {
    size_t start = boundary(text, below(text.size() + 1));
    size_t span = chance(70) ? below(3) : chance(70) ? below(12) : below(60);
    size_t end = start;
    for (size_t i = 0; i < span && end < text.size(); i++) end = next_boundary(text, end);
    std::string with;
    if (!chance(20)) {
      static const char* const kBits[] = {
          "a", "x", " ", "\n", "\n\n", "[", "]", "{", "}", "(", ")", "#", "$", "\"", "*", "_", "=", "-", "+",
          "/", ":", ";", ",", ".", "<", ">", "@", "`", "\\", "'", "é", "日", "😀", "//", "/*", "*/", "= ",
          "- ", "#let x = 1", "#f(", "#[", "]}", "#{", "\"s\"", "$x$", "```", "<l>", "@l", "--", "...",
          "#if a [b] else {c}", "- item\n", "~", "\r\n", "\t"};
      int pieces = 1 + static_cast<int>(below(3));
      while (pieces-- > 0) with += pick(kBits);
    }
    return {{start, end}, with};
  }

 private:
  static bool is_boundary(std::string_view text, size_t at) {
    return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
  }
  static size_t boundary(std::string_view text, size_t at) {
    while (!is_boundary(text, at)) at--;
    return at;
  }
  static size_t next_boundary(std::string_view text, size_t at) {
    at++;
    while (at < text.size() && !is_boundary(text, at)) at++;
    return at;
  }

  std::string markup_piece(int depth) {
    static const char* const kWords[] = {"hello", "world", "héllo", "日本語", "a", "text", "😀", "x1", "--", "...",
                                         "\\#", "~", "'q'", "\"q\"", "1.", "a:b", "/", "[", "]"};
    switch (below(depth > 2 ? 8 : 20)) {
      case 0: case 1: case 2: return std::string(pick(kWords)) + " ";
      case 3: return "\n";
      case 4: return "\n\n";
      case 5: return std::string(pick(kWords)) + "\n";
      case 6: return "*" + markup(2, depth + 1) + "* ";
      case 7: return "_" + markup(2, depth + 1) + "_ ";
      case 8: return "\n" + std::string(1 + below(3), '=') + " " + markup(3, depth + 1) + "\n";
      case 9: return "\n- " + markup(3, depth + 1) + "\n";
      case 10: return "\n+ " + markup(2, depth + 1) + "\n/ Term: " + markup(2, depth + 1) + "\n";
      case 11: return "#[" + markup(4, depth + 1) + "]";
      case 12: return "#box[" + markup(3, depth + 1) + "] ";
      case 13: return "#{ " + code(depth + 1) + " }";
      case 14: return "#let v" + std::to_string(below(9)) + " = " + expr(depth + 1) + "\n";
      case 15: return "$" + math() + "$ ";
      case 16: return "#f(" + expr(depth + 1) + ", k: \"str\\\"ing\")[" + markup(2, depth + 1) + "]";
      case 17: return chance(50) ? "`raw` " : "```rn\n#x = [y]\n``` ";
      case 18: return chance(50) ? "// comment\n" : "/* block */ ";
      default: return chance(50) ? "<lbl> " : "@lbl ";
    }
  }

  std::string expr(int depth) {
    switch (below(depth > 3 ? 4 : 8)) {
      case 0: return std::to_string(below(100));
      case 1: return "\"s" + std::to_string(below(10)) + "\"";
      case 2: return "(1, 2, a: 3)";
      case 3: return "x.len()";
      case 4: return "[" + markup(2, depth + 1) + "]";
      case 5: return "(" + expr(depth + 1) + " + " + expr(depth + 1) + ")";
      case 6: return "{ " + code(depth + 1) + " }";
      default: return "if x > 1 { " + expr(depth + 1) + " } else [no]";
    }
  }

  std::string code(int depth) {
    std::string out;
    int statements = 1 + static_cast<int>(below(3));
    while (statements-- > 0) {
      switch (below(4)) {
        case 0: out += "let y = " + expr(depth) + "; "; break;
        case 1: out += "for i in range(3) { " + expr(depth) + " }\n"; break;
        case 2: out += "set text(red)\n"; break;
        default: out += expr(depth) + "\n"; break;
      }
    }
    return out;
  }

  std::string math() {
    static const char* const kMath[] = {"x^2", "a_1", " + ", "sum_(i=0)^n i", "frac(a, b)", "(a + b)/2",
                                        "\"text\"", "#x", "alpha", " & ", "\\ ", "[x]"};
    std::string out;
    int pieces = 1 + static_cast<int>(below(4));
    while (pieces-- > 0) out += pick(kMath);
    return out;
  }

  std::mt19937 m_rng;
};

}  // namespace runel::reparse_test
