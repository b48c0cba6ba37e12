#include "runel/syntax/reparser.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "runel/syntax/lexer.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/span.h"
#include "runel/utils/fatal.h"
#include "parser_internal.h"
#include "syntax_node_records.h"

namespace runel {

namespace {

// What one level of the search did. Broken: a splice replaced children and then ran out of
// numbers, so this subtree holds new text under stale ancestors and must be parsed again from the
// root; trying other places in between would measure the old run with the new lengths.
struct Outcome {
  enum Kind : uint8_t { Rebuilt, Untouched, Broken } kind;
  IndexRange range{};
};

constexpr Outcome kUntouched{Outcome::Untouched};

// A reparse starts its parser at depth zero, while a full parse reaches the same place at the
// depth of the node's ancestors and may hit its depth limit there. Each tree level costs the
// parser at most two levels, so below this many tree levels (ancestors and the new nodes) neither
// parse can reach the limit; deeper edits are parsed from the root.
constexpr size_t kLocalDepthLimit = parser::Parser::kMaxDepth / 4;

// Whether nodes placed below `ancestors` levels would reach the limit.
bool too_deep_for_local(size_t ancestors, std::span<const SyntaxNode> nodes) {
  if (ancestors >= kLocalDepthLimit) return true;
  const size_t room = kLocalDepthLimit - ancestors;
  std::vector<std::pair<const SyntaxNode*, size_t>> stack;
  for (const SyntaxNode& node : nodes) stack.emplace_back(&node, 1);
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth >= room) return true;
    for (const SyntaxNode& child : node->children()) {
      if (child.is_inner()) stack.emplace_back(&child, depth + 1);
    }
  }
  return false;
}

// Children a run grows over at its edges: they say nothing about the state the markup around
// them is in, so a run that ends next to one would be judged too early.
bool expandable(const SyntaxNode& node) {
  switch (node.kind()) {
    case SyntaxKind::Error:
    case SyntaxKind::Shebang:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
    case SyntaxKind::Space:
    case SyntaxKind::Parbreak:
    case SyntaxKind::Semicolon:
      return true;
    default:
      break;
  }
  std::string_view text = node.leaf_text().view();
  return text == "/" || text == ":";
}

// U+000A to U+000D, U+0085, U+2028 and U+2029, found in their UTF-8 forms.
bool holds_newline(std::string_view text) {
  for (size_t i = 0; i < text.size(); i++) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x0A && b <= 0x0D) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return true;
    if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
      auto c = static_cast<unsigned char>(text[i + 2]);
      if (c == 0xA8 || c == 0xA9) return true;
    }
  }
  return false;
}

// What a node says about whether the next one begins a line, when it is trivia: a break, or
// nothing either way; every other node is Other.
enum class LineEffect : uint8_t { Break, Neutral, Other };

LineEffect line_effect(const SyntaxNode& node) {
  switch (node.kind()) {
    case SyntaxKind::Parbreak:
      return LineEffect::Break;
    case SyntaxKind::Space:
      return holds_newline(node.leaf_text().view()) ? LineEffect::Break : LineEffect::Neutral;
    case SyntaxKind::Shebang:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
      return LineEffect::Neutral;
    default:
      return LineEffect::Other;
  }
}

// Scans the leaves at the end of `node` backwards over trivia (and empty nodes): true once a line
// break turns up, false once anything else does; none when the whole subtree is such trivia.
std::optional<bool> trailing_break(const SyntaxNode& node) {
  if (node.is_inner()) {
    std::span<const SyntaxNode> children = node.children();
    for (size_t i = children.size(); i-- > 0;) {
      if (std::optional<bool> found = trailing_break(children[i])) return found;
    }
    return std::nullopt;
  }
  switch (line_effect(node)) {
    case LineEffect::Break:
      return true;
    case LineEffect::Neutral:
      return std::nullopt;
    case LineEffect::Other:
      break;
  }
  if (node.len() == 0) return std::nullopt;
  return false;
}

// The at-start state after `child`: set by breaks, kept by other trivia, cleared by the rest. A
// strong or emphasized span left open at a paragraph break takes the whitespace in front of the
// next token into its body, and that token still begins a line.
std::optional<bool> decides_at_start(const SyntaxNode& child) {
  switch (line_effect(child)) {
    case LineEffect::Break:
      return true;
    case LineEffect::Neutral:
      return std::nullopt;
    case LineEffect::Other:
      break;
  }
  return child.is_inner() && trailing_break(child).value_or(false);
}

// +1 for a text "[", -1 for a text "]", 0 otherwise: the brackets the markup parser counts.
int bracket(const SyntaxNode& child) {
  if (child.kind() != SyntaxKind::Text || SyntaxNodeAccess::len(child) != 1) return 0;
  char c = child.leaf_text().view()[0];
  return c == '[' ? 1 : c == ']' ? -1 : 0;
}

void count_bracket(int step, size_t& nesting) {
  if (step > 0) {
    nesting++;
  } else if (step < 0 && nesting > 0) {
    nesting--;
  }
}

bool starts_statement(const SyntaxNode& node) {
  const SyntaxNode* at = &node;
  while (!at->children().empty()) at = &at->children().front();
  switch (at->kind()) {
    case SyntaxKind::Let:
    case SyntaxKind::Set:
    case SyntaxKind::Show:
    case SyntaxKind::Return:
    case SyntaxKind::Import:
    case SyntaxKind::Include:
      return true;
    default:
      return false;
  }
}

// Whether the parser, behind a hash, went on lexing in code mode after `node` in a way the token
// there can change: behind a statement it looks for a semicolon, and where the expression ends in
// something reported missing (an empty error: `#if x {} else`, a hash followed by a space), an
// erroneous token there (an unclosed string, say) would have been taken in as what was missing.
bool looks_past(const SyntaxNode& node) {
  const SyntaxNode* last = &node;
  while (!last->children().empty()) last = &last->children().back();
  if (last->kind() == SyntaxKind::Error && SyntaxNodeAccess::len(*last) == 0) return true;
  return starts_statement(node);
}

// Whether anything but spaces follows `end` on its line: a line break ends the look-ahead.
bool line_goes_on(std::string_view text, size_t end) {
  size_t at = end;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  return at < text.size() && text[at] != '\n' && text[at] != '\r';
}

// Whether the code-mode tokens the parser looked at after an embedded statement ending at `end`
// reach the edit. The statement swallows an erroneous token there (an unclosed string, say), and
// such a token may run over any number of markup children up to the edit, so the slack of a few
// children cannot catch it. A line break ends the look-ahead; the margin covers the characters
// the lexer peeks at past a token's end.
bool lookahead_reaches(std::string_view text, size_t end, size_t edit_start) {
  constexpr size_t kPeek = 4;
  if (!line_goes_on(text, end)) return false;
  Lexer lexer(text, LexMode::Code);
  lexer.jump(end);
  while (true) {
    auto [kind, token] = lexer.next();
    if (lexer.cursor() + kPeek >= edit_start) return true;
    if (!kind.is_trivia() || lexer.newline()) return false;
  }
}

// Whether the markup lexer, lexing the automatic link (or its error) that ends at `end`, looked at
// the edit: it scans on over the punctuation that may not end a link and then gives that back, so
// a link followed by nothing but such punctuation up to the edit may grow over it.
bool link_reaches(std::string_view text, size_t end, size_t edit_start) {
  for (size_t at = end; at < edit_start; at++) {
    switch (text[at]) {
      case '!':
      case '\'':
      case ',':
      case '.':
      case ':':
      case ';':
      case '?':
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Whether the markup lexer, lexing the reference that ends at `end`, looked at the edit: it eats
// label characters and then gives back the "." and ":" that end them, so a reference followed by
// nothing but those up to the edit may grow over it.
bool ref_reaches(std::string_view text, size_t end, size_t edit_start) {
  for (size_t at = end; at < edit_start; at++)
    if (text[at] != '.' && text[at] != ':') return false;
  return true;
}

bool is_link(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Link) return true;
  if (node.kind() != SyntaxKind::Error) return false;
  std::string_view text = node.leaf_text().view();
  return text.starts_with("http://") || text.starts_with("https://");
}

// SyntaxNode::erroneous for inner nodes, inline for the walk: it reads the flag's copy in the value.
bool erroneous_inner(const SyntaxNode& node) {
  if (SyntaxNodeAccess::inner(node) == nullptr) return false;
  return SyntaxNodeAccess::summary_erroneous(SyntaxNodeAccess::summary_head(SyntaxNodeAccess::through(node)));
}

// Whether an embedded expression nested in `node` (which starts at `offset`) lexed on over the
// node's end into the edit: a statement left unended or an expression ending in something missing
// takes in a string or raw that runs over the closing `$`, `*` or `]` around it. The parser records
// an error for either (the token it took in, or what is missing), so only erroneous nodes hold one.
bool nested_lookahead_reaches(std::string_view text, const SyntaxNode& node, size_t offset, size_t edit_start) {
  std::vector<std::pair<const SyntaxNode*, size_t>> stack{{&node, offset}};
  while (!stack.empty()) {
    auto [at, start] = stack.back();
    stack.pop_back();
    bool behind_hash = false;
    for (const SyntaxNode& child : at->children()) {
      const size_t end = start + child.len();
      if (behind_hash && lookahead_reaches(text, end, edit_start) && looks_past(child)) return true;
      if (erroneous_inner(child)) stack.emplace_back(&child, start);
      behind_hash = child.kind() == SyntaxKind::Hash;
      start = end;
    }
  }
  return false;
}

// Where the replaced bytes lie among a node's children, and what a markup run in front of them
// needs to know, all from one walk over the children up to the edit.
struct Overlap {
  // The children first..last overlap the edit; first starts at first_start.
  size_t first = 0;
  size_t first_start = 0;
  size_t last = 0;
  // Markup only: the children in front of `first` that are bracket texts (index and step), and
  // the first child there whose lexing looked into the edit (SIZE_MAX when none): the hash of an
  // embedded statement or an automatic link.
  std::vector<std::pair<size_t, int>> brackets;
  size_t lookahead = SIZE_MAX;
};

// Kinds whose lexing may have looked past their end (is_link narrows Error down).
constexpr bool may_look_ahead(SyntaxKind kind) {
  return kind == SyntaxKind::Link || kind == SyntaxKind::Error || kind == SyntaxKind::Ref;
}

// The first child in front of `edit_start` whose lexing looked into the edit, when `child` (of
// kind `kind`, behind one of kind `before`) ending at `end` is one: the hash of an embedded
// statement or an automatic link; SIZE_MAX when it is none.
size_t lookahead_at(std::string_view text, const SyntaxNode& child, size_t index, SyntaxKind kind, SyntaxKind before,
                    size_t end, size_t edit_start) {
  // The look at the text first: it rules out nearly every embedded expression (most statements
  // end their line) without the walk down to the child's first leaf.
  if (before == SyntaxKind::Hash && lookahead_reaches(text, end, edit_start) && looks_past(child)) return index - 1;
  if ((kind == SyntaxKind::Link || kind == SyntaxKind::Error) && is_link(child) && link_reaches(text, end, edit_start)) {
    return index;
  }
  if (kind == SyntaxKind::Ref && ref_reaches(text, end, edit_start)) return index;
  return SIZE_MAX;
}

// Instantiated per `markup` and per whether the node holds errors (which nested look-aheads need),
// so the walk keeps no flag to test per child.
template <bool markup, bool errors>
Overlap locate_in(std::string_view text, const SyntaxNode& node, size_t offset, IndexRange replaced) {
  // Plain locals: clang does not let the lambda below capture structured bindings.
  const size_t rs = replaced.first;
  const size_t re = replaced.second;
  std::span<const SyntaxNode> children = node.children();
  const size_t n = children.size();
  Overlap overlap;
  overlap.last = n;
  // The walk passes every child in front of the edit on each keystroke: it keeps its state in
  // locals, reads each child's kind and length once (inner children keep a copy of their length in
  // their values: no records are loaded), and leaves the rare children that need a closer look to
  // a call. Only children in front of the run's first child count for its brackets and look-ahead.
  size_t lookahead = SIZE_MAX;
  bool behind_hash = false;
  // Inlined at both call sites: as a call per child it would cost the walk more than its work.
  auto visit = [&](size_t i, size_t len, size_t end) __attribute__((always_inline)) {
    const SyntaxNode& child = children[i];
    const SyntaxKind kind = child.kind();
    if (kind == SyntaxKind::Text && len == 1) {
      // In front of the edit, the text holds the child's one byte: no call to fetch it.
      const char c = end <= rs ? text[end - 1] : child.leaf_text().view()[0];
      if (c == '[' || c == ']') overlap.brackets.emplace_back(i, c == '[' ? 1 : -1);
    }
    // Cheap looks at the bytes behind the child rule out nearly every candidate before the call:
    // most embedded expressions end their line, and a link or reference reaches the edit only over
    // punctuation (reference characters are link ones).
    const bool candidate = (behind_hash && line_goes_on(text, end)) ||
                           (may_look_ahead(kind) && (end == rs || link_reaches(text, end, end + 1)));
    if (candidate && lookahead == SIZE_MAX && end <= rs) {
      lookahead = lookahead_at(text, child, i, kind, behind_hash ? SyntaxKind::Hash : SyntaxKind::End, end, rs);
    }
    if constexpr (errors) {
      // The run then starts at the child, with the hash in front of it if there is one.
      if (erroneous_inner(child) && lookahead == SIZE_MAX && end <= rs &&
          nested_lookahead_reaches(text, child, end - len, rs)) [[unlikely]] {
        lookahead = behind_hash ? i - 1 : i;
      }
    }
    behind_hash = kind == SyntaxKind::Hash;
  };
  // The children that start in front of the edit; the last of them is the first that overlaps it.
  size_t i = 0;
  size_t cursor = offset;
  size_t first_len = 0;
  bool overlaps_last = false;
  while (i < n && cursor < rs) {
    first_len = SyntaxNodeAccess::len(children[i]);
    cursor += first_len;
    if (re < cursor) {
      overlaps_last = true;
      break;
    }
    if constexpr (markup) visit(i, first_len, cursor);
    i++;
  }
  if (overlaps_last) {
    overlap.first = i;
    overlap.last = i + 1;
  } else {
    overlap.first = i > 0 ? i - 1 : 0;
  }
  overlap.first_start = i > 0 || overlaps_last ? cursor - first_len : offset;
  // Then the ones up to the end of the replaced bytes.
  for (; !overlaps_last && i < n; i++) {
    const size_t len = SyntaxNodeAccess::len(children[i]);
    cursor += len;
    if (re < cursor) {
      overlap.last = i + 1;
      break;
    }
    if constexpr (markup) visit(i, len, cursor);
  }
  overlap.lookahead = lookahead;
  return overlap;
}

// Out of line, so the walk for the markup without errors that every keystroke in sound text takes
// keeps the registers to itself.
__attribute__((noinline)) Overlap locate_with_errors(std::string_view text, const SyntaxNode& node, size_t offset,
                                                     IndexRange replaced) {
  return locate_in<true, true>(text, node, offset, replaced);
}

Overlap locate(std::string_view text, const SyntaxNode& node, size_t offset, IndexRange replaced, bool markup) {
  if (!markup) return locate_in<false, false>(text, node, offset, replaced);
  return node.erroneous() ? locate_with_errors(text, node, offset, replaced)
                          : locate_in<true, false>(text, node, offset, replaced);
}

// A splice that failed on a numbered node has already replaced the children.
Outcome splice_failed(const SyntaxNode& node) {
  return node.span().is_detached() ? kUntouched : Outcome{Outcome::Broken};
}

bool runs_markup(const SyntaxNode& node, std::optional<SyntaxKind> parent_kind) {
  return node.kind() == SyntaxKind::Markup && (!parent_kind || *parent_kind == SyntaxKind::ContentBlock);
}

Outcome reparse_markup_run(std::string_view text, size_t removed, size_t replacement_len, bool top_level,
                           SyntaxNode& node, size_t ancestors, size_t offset, const Overlap& overlap) {
  const size_t n = node.children().size();
  const size_t first = overlap.first;
  size_t expansion = 1;
  while (true) {
    std::span<const SyntaxNode> children = node.children();
    const size_t slack = std::max<size_t>(expansion, 2);
    size_t end = std::min(overlap.last + expansion, n);
    size_t start = first > slack ? first - slack : 0;
    while (start > 0 && expandable(children[start])) start--;
    // A hash and the embedded expression after it stay together on the right as on the left: a
    // run ending between them could reparse the hash as something else (an error consumed by the
    // code before it) and still stop at the old end, leaving the expression parsed as code.
    while (end < n && (expandable(children[end]) || children[end - 1].kind() == SyntaxKind::Hash)) end++;
    if (start > 0 && children[start - 1].kind() == SyntaxKind::Hash) start--;
    start = std::min(start, overlap.lookahead);

    // The state in front of the run, as a walk over all children before it would leave it.
    bool at_start = true;
    for (size_t i = start; i-- > 0;) {
      if (std::optional<bool> decided = decides_at_start(children[i])) {
        at_start = *decided;
        break;
      }
    }
    size_t nesting = 0;
    for (auto [index, step] : overlap.brackets) {
      if (index >= start) break;
      count_bracket(step, nesting);
    }
    size_t prefix_len = overlap.first_start - offset;
    for (size_t i = start; i < first; i++) prefix_len -= SyntaxNodeAccess::len(children[i]);

    bool at_start_after = at_start;
    size_t nesting_after = nesting;
    size_t old_len = 0;
    for (size_t i = start; i < end; i++) {
      old_len += SyntaxNodeAccess::len(children[i]);
      if (std::optional<bool> decided = decides_at_start(children[i])) at_start_after = *decided;
      count_bracket(bracket(children[i]), nesting_after);
    }

    // The run covers the replaced bytes, so old_len >= removed.
    const IndexRange range{offset + prefix_len, offset + prefix_len + old_len - removed + replacement_len};
    auto nodes = parse_markup_run(text, range, at_start, nesting, top_level);
    if (nodes) {
      const bool fits = end == n ? top_level || nesting == nesting_after
                                 : at_start == at_start_after && nesting == nesting_after;
      if (fits) {
        if (too_deep_for_local(ancestors, *nodes)) return kUntouched;
        if (node.splice_children({start, end}, std::move(*nodes)).is_err()) return splice_failed(node);
        return {Outcome::Rebuilt, range};
      }
    }
    if (start == 0 && end == n) return kUntouched;
    expansion *= 2;
  }
}

// One node on the way down to the edit, with what its parent needs to update it afterwards.
struct Level {
  SyntaxNode* node;
  std::optional<SyntaxKind> parent_kind;
  size_t ancestors;
  size_t offset;
  bool markup;
  Overlap overlap;
  size_t prev_len = 0;
  size_t prev_descendants = 0;
  size_t new_len = 0;
};

Outcome reparse_here(std::string_view text, size_t removed, size_t replacement_len, const Level& level) {
  if (!level.markup) return kUntouched;
  return reparse_markup_run(text, removed, replacement_len, !level.parent_kind, *level.node, level.ancestors,
                            level.offset, level.overlap);
}

// Descends to the smallest inner node that strictly contains the edit, then works back up: a
// rebuilt child refreshes every ancestor's summary; an untouched one lets its parent try a block or
// a markup run. Left-nested chains make trees as deep as the input is long, so the way down is
// kept in a vector rather than on the call stack.
Outcome reparse_node(std::string_view text, IndexRange replaced, size_t replacement_len,
                     std::optional<SyntaxKind> parent_kind, SyntaxNode& root, size_t offset) {
  const auto [rs, re] = replaced;
  if (!root.is_inner() || rs < offset || offset + root.len() < re) return kUntouched;
  const size_t removed = re > rs ? re - rs : 0;

  std::vector<Level> path;
  SyntaxNode* node = &root;
  Outcome outcome = kUntouched;
  for (;;) {
    const bool markup = runs_markup(*node, parent_kind);
    Level level{node, parent_kind, path.size(), offset, markup, locate(text, *node, offset, replaced, markup)};
    const size_t first = level.overlap.first;
    const size_t first_start = level.overlap.first_start;

    // Descend only into a child that strictly contains the edit: an edit touching a child's first
    // or last byte may change how that child begins or ends, which only its parent can see. Nor
    // when a child in front looked into the edit: only a run from that child sees it.
    std::span<const SyntaxNode> children = node->children();
    if (level.overlap.lookahead == SIZE_MAX && level.overlap.last == first + 1 && first_start < rs &&
        re < first_start + children[first].len() && children[first].is_inner()) {
      level.prev_len = children[first].len();
      level.prev_descendants = children[first].descendants();
      level.new_len = level.prev_len + replacement_len - removed;
      path.push_back(level);
      parent_kind = node->kind();
      offset = first_start;
      node = &node->children_mut()[first];
      continue;
    }
    outcome = reparse_here(text, removed, replacement_len, level);
    break;
  }

  while (!path.empty()) {
    const Level level = std::move(path.back());
    path.pop_back();
    if (outcome.kind == Outcome::Broken) return outcome;
    SyntaxNode& child = level.node->children_mut()[level.overlap.first];
    if (outcome.kind == Outcome::Rebuilt) {
      if (child.len() != level.new_len) fatal("internal error: reparsed node has an unexpected length");
      level.node->refresh_summary(level.prev_len, level.new_len, level.prev_descendants, child.descendants());
      continue;
    }
    if (child.kind() == SyntaxKind::CodeBlock || child.kind() == SyntaxKind::ContentBlock) {
      const IndexRange range{level.overlap.first_start, level.overlap.first_start + level.new_len};
      std::optional<SyntaxNode> block = parse_block_alone(text, range);
      if (block && !too_deep_for_local(level.ancestors, std::span(&*block, 1))) {
        std::vector<SyntaxNode> replacement;
        replacement.push_back(std::move(*block));
        outcome = level.node->splice_children({level.overlap.first, level.overlap.last}, std::move(replacement)).is_err()
                      ? splice_failed(*level.node)
                      : Outcome{Outcome::Rebuilt, range};
        continue;
      }
    }
    outcome = reparse_here(text, removed, replacement_len, level);
  }
  return outcome;
}

}  // namespace

std::optional<IndexRange> reparse_in_node(std::string_view text, IndexRange replaced, size_t replacement_len,
                                          std::optional<SyntaxKind> parent_kind, SyntaxNode& node, size_t offset) {
  Outcome outcome = reparse_node(text, replaced, replacement_len, parent_kind, node, offset);
  if (outcome.kind != Outcome::Rebuilt) return std::nullopt;
  return outcome.range;
}

IndexRange reparse(SyntaxNode& root, std::string_view text, IndexRange replaced, size_t replacement_len) {
  Outcome outcome = reparse_node(text, replaced, replacement_len, std::nullopt, root, 0);
  if (outcome.kind == Outcome::Rebuilt) return outcome.range;

  std::optional<FileId> file = root.span().id();
  root = parse(text);
  if (file) number_fresh_tree(root, *file);
  return {0, text.size()};
}

void number_fresh_tree(SyntaxNode& root, FileId file) {
  if (root.is_inner()) {
    if (root.assign_numbers(file, std::nullopt, Span::kNumberStart, Span::kFullRange).is_err()) {
      fatal("internal error: cannot number a freshly parsed tree");
    }
    return;
  }
  SyntaxNodeAccess::set_span(root, Span::from_number(file, Span::kSingleLeafNumber));
}

}  // namespace runel
