// The parser's state and token machinery, shared by the grammar files parser_*.cpp.
//
// A Parser owns its lexer, the flat node list under construction and the paren memo; it borrows
// the text. It lives for one entry-point call on one thread. Grammar functions append nodes to the
// list and fold runs of it into inner nodes with `enclose`; a *mark* is a position in that list.
// The trivia in front of the current token are always the last `trivia` entries of the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lexer_bytes.h"
#include "node_arena.h"
#include "runel/syntax/lexer.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/shared_string.h"
#include "syntax_node_records.h"

namespace runel::parser {

// A set of kinds 0 to 127 as a 128-bit mask; larger kinds are never members.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<SyntaxKind::Value> kinds) {
    for (SyntaxKind::Value k : kinds) add(k);
  }

  constexpr bool contains(SyntaxKind kind) const {
    uint8_t k = kind.to_u8();
    if (k >= 128) return false;
    return ((k < 64 ? m_lo >> k : m_hi >> (k - 64)) & 1) != 0;
  }
  constexpr KindSet with(std::initializer_list<SyntaxKind::Value> kinds) const {
    KindSet out = *this;
    for (SyntaxKind::Value k : kinds) out.add(k);
    return out;
  }
  constexpr KindSet without(std::initializer_list<SyntaxKind::Value> kinds) const {
    KindSet out = *this;
    for (SyntaxKind::Value k : kinds) out.remove(k);
    return out;
  }
  constexpr void add(SyntaxKind kind) {
    uint8_t k = kind.to_u8();
    if (k >= 128) return;
    if (k < 64) m_lo |= uint64_t{1} << k;
    else m_hi |= uint64_t{1} << (k - 64);
  }
  constexpr void remove(SyntaxKind kind) {
    uint8_t k = kind.to_u8();
    if (k >= 128) return;
    if (k < 64) m_lo &= ~(uint64_t{1} << k);
    else m_hi &= ~(uint64_t{1} << (k - 64));
  }

 private:
  uint64_t m_lo = 0;
  uint64_t m_hi = 0;
};

using K = SyntaxKind;

inline constexpr KindSet CODE_STARTERS{
    K::Raw,   K::Label, K::LeftBrace, K::LeftBracket, K::LeftParen, K::Underscore, K::Dollar, K::Plus,
    K::Minus, K::Not,   K::None,      K::Auto,        K::Let,       K::Set,        K::Show,   K::Context,
    K::If,    K::For,   K::While,     K::Break,       K::Continue,  K::Return,     K::Import, K::Include,
    K::Ident, K::Bool,  K::Int,       K::Float,       K::Numeric,   K::Str};
inline constexpr KindSet MATH_STARTERS{
    K::Linebreak, K::Escape,    K::MathText,  K::MathIdent, K::MathFieldAccess, K::MathShorthand, K::MathAlignPoint,
    K::MathPrimes, K::Hash,     K::LeftBrace, K::RightBrace, K::LeftParen,      K::RightParen,    K::Comma,
    K::Semicolon, K::Dot,       K::Root,      K::Bang,      K::Str};
inline constexpr KindSet LIST_ENDS{K::End, K::RightBrace, K::RightBracket, K::RightParen, K::Semicolon};
inline constexpr KindSet ITEM_STARTERS = CODE_STARTERS.with({K::Dots});
inline constexpr KindSet BLOCK_ENDS{K::End, K::RightBrace, K::RightBracket, K::RightParen};
inline constexpr KindSet STATEMENT_KEYWORDS{K::Let, K::Set, K::Show, K::Return, K::Import, K::Include};
inline constexpr KindSet PARAM_STARTERS = ITEM_STARTERS.without({K::Plus, K::Minus, K::Not});
inline constexpr KindSet PATTERN_STARTERS = PARAM_STARTERS.without({K::Dots});
inline constexpr KindSet BINDING_STARTERS = PATTERN_STARTERS.without({K::Underscore});

// Copies a node's bytes into an empty slot, word by word as SyntaxNode's moves do: a fresh leaf's
// text was just stored as two words, and a wider load across both would wait for them. The empty
// statement keeps GCC from widening.
inline void copy_words(SyntaxNode* to, const SyntaxNode* from) {
  auto* src = reinterpret_cast<const char*>(from);
  auto* dst = reinterpret_cast<char*>(to);
  uint64_t w0, w1, w2, w3;
  std::memcpy(&w0, src, 8);
  std::memcpy(&w1, src + 8, 8);
  std::memcpy(&w2, src + 16, 8);
  std::memcpy(&w3, src + 24, 8);
  asm("" : "+r"(w0), "+r"(w1), "+r"(w2), "+r"(w3));
  std::memcpy(dst, &w0, 8);
  std::memcpy(dst + 8, &w1, 8);
  std::memcpy(dst + 16, &w2, 8);
  std::memcpy(dst + 24, &w3, 8);
}

// The parser's flat node list, which owns its nodes. A node never refers to its own address, so
// nodes move within the list bit for bit: growing, inserting and folding a run into an inner node
// pay for no moves and no releases of moved-from nodes.
//
// The slot behind the `size` counted nodes holds the current token, which `commit` counts in: the
// lexer builds each token there, whether it turns out to be trivia or not. That slot is live
// except between `drop_from` (or construction) and the next lex into it; the operations that
// move the nodes behind a position carry it along.
class NodeList {
 public:
  // Inner blocks are cut from `arena`, which outlives the list.
  explicit NodeList(NodeArena& arena) : m_arena(arena) { grow_to(16); }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  ~NodeList() {
    for (size_t i = 0; i <= m_size; i++) m_data[i].~SyntaxNode();
    std::free(m_data);
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  SyntaxNode& operator[](size_t i) { return m_data[i]; }
  const SyntaxNode& operator[](size_t i) const { return m_data[i]; }
  void reserve(size_t capacity) {
    if (capacity > m_capacity) grow_to(capacity);
  }

  SyntaxNode& current() { return m_data[m_size]; }
  const SyntaxNode& current() const { return m_data[m_size]; }
  // Counts the current token in; its slot is empty afterwards. The growth path is out of line, so
  // that this is a few instructions and its callers need no saved registers.
  void commit() {
    if (++m_size == m_capacity) [[unlikely]]
      grow_to(2 * m_capacity);
  }
  // Releases the nodes from `size` on and the current token, leaving the slot at `size` empty. The
  // token is not moved down first, as `truncate` would.
  void drop_from(size_t size) {
    for (size_t i = size; i <= m_size; i++) m_data[i].~SyntaxNode();
    m_size = size;
  }

  void push_back(const SyntaxNode& node) { insert(m_size, SyntaxNode(node)); }
  void insert(size_t at, SyntaxNode&& node);
  void erase(size_t from, size_t to);
  // Releases the nodes from `size` on; the current token moves down behind the rest.
  void truncate(size_t size) {
    if (size < m_size) erase(size, m_size);
  }
  // Folds [from, end) into one new inner node of this kind at `from`, the nodes behind the run
  // moving up; an empty run inserts an empty node.
  void enclose(size_t from, size_t end, SyntaxKind kind);
  // The counted nodes as one inner node of this kind, or as a vector; the list is left with the
  // current token only.
  SyntaxNode take_all(SyntaxKind kind);
  std::vector<SyntaxNode> take_vector();

 private:
  // Moves the nodes from `at` on, the current token included, one slot up.
  void open_gap(size_t at);
  void grow_to(size_t capacity);

  NodeArena& m_arena;
  SyntaxNode* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;  // always more than m_size: the current slot exists
};

// When a line break in front of a token makes that token the end of the current construct.
struct StopRule {
  enum class Kind : uint8_t { Never, AtLineBreak, AtLineBreakExceptContinuation, AtParagraphBreak, AtOrBelowColumn };
  Kind kind = Kind::Never;
  size_t column = 0;  // for AtOrBelowColumn

  static constexpr StopRule Never() { return {Kind::Never, 0}; }
  static constexpr StopRule AtLineBreak() { return {Kind::AtLineBreak, 0}; }
  static constexpr StopRule AtLineBreakExceptContinuation() { return {Kind::AtLineBreakExceptContinuation, 0}; }
  static constexpr StopRule AtParagraphBreak() { return {Kind::AtParagraphBreak, 0}; }
  static constexpr StopRule AtOrBelowColumn(size_t column) { return {Kind::AtOrBelowColumn, column}; }
};

// What the trivia in front of a token said about line breaks. The column is known only for
// tokens lexed in markup mode.
struct PrecedingBreak {
  std::optional<size_t> column;
  bool paragraph_break = false;
};

// The current token but its node, which waits in the node list's current slot.
struct CurrentToken {
  SyntaxKind kind;  // End when the stop rule ended the construct in front of this token
  size_t trivia = 0;
  std::optional<PrecedingBreak> preceding_break;
  size_t start = 0;
  size_t prev_end = 0;
  // The token is not lexed yet: a line break ended the construct in front of it under a rule that
  // stops at any token, and the construct's mode may be left before anyone looks at the token.
  // Its slot holds the default node and the lexer stands at `start`.
  bool unlexed = false;
};

struct Snapshot {
  CurrentToken current;
  SyntaxNode node;
  size_t cursor = 0;
  LexMode mode = LexMode::Markup;
  size_t nodes_len = 0;
};

// Results of parenthesized expressions parsed a second time (as closures or destructuring
// assignments), keyed by the offset of their "(", so an enclosing reparse copies them instead of
// parsing them twice again.
struct ParenMemo {
  struct Entry {
    size_t start = 0;
    size_t end = 0;
    Snapshot after;
  };
  std::vector<SyntaxNode> arena;
  std::unordered_map<size_t, Entry> table;
};

// How `skip_too_deep` skips: one balanced group, or everything up to a set.
struct SkipHow {
  std::optional<KindSet> up_to;
  static SkipHow one_group() { return {std::nullopt}; }
  static SkipHow up_to_set(KindSet set) { return {set}; }
};

// The set of names bound by one statement or parameter list, or of the keys of one dictionary.
// Most hold a handful, which are searched in place without an allocation; past that, a tree keeps
// long lists from taking quadratic time.
class NameSet {
 public:
  NameSet() = default;
  NameSet(const NameSet&) = delete;
  NameSet& operator=(const NameSet&) = delete;
  ~NameSet() {
    for (size_t i = 0; i < m_count; i++) first()[i].~SharedString();
  }

  bool contains(const SharedString& name) const {
    for (size_t i = 0; i < m_count; i++)
      if (first()[i] == name) return true;
    return m_count == kInline && m_rest.contains(name);
  }
  // `name` is not in the set yet.
  void insert(const SharedString& name) {
    if (m_count < kInline) {
      new (first() + m_count) SharedString(name);
      m_count++;
      return;
    }
    m_rest.insert(name);
  }

 private:
  static constexpr size_t kInline = 8;
  SharedString* first() { return std::launder(reinterpret_cast<SharedString*>(m_inline)); }
  const SharedString* first() const { return std::launder(reinterpret_cast<const SharedString*>(m_inline)); }

  alignas(SharedString) unsigned char m_inline[kInline * sizeof(SharedString)];
  size_t m_count = 0;
  std::set<SharedString> m_rest;
};

class Parser {
 public:
  static constexpr uint32_t kMaxDepth = 256;

  Parser(std::string_view text, size_t offset, LexMode mode);
  // The node list, left empty, as a vector or as the root node of this kind.
  std::vector<SyntaxNode> take_nodes() { return m_nodes.take_vector(); }
  SyntaxNode take_root(SyntaxKind kind) { return m_nodes.take_all(kind); }

  // ---- Looking at the current token ----
  bool at(SyntaxKind kind) const { return m_current.kind == kind; }
  bool at_any(KindSet set) const { return set.contains(m_current.kind); }
  bool at_end() const { return at(SyntaxKind::End); }
  bool at_attached(SyntaxKind kind) const { return at(kind) && m_current.trivia == 0; }
  SyntaxKind current_kind() const { return m_current.kind; }
  std::string_view current_text() {
    lex_deferred();
    const size_t end = m_lexer.cursor();
    if (end < m_current.start) return {};
    return m_text.substr(m_current.start, end - m_current.start);
  }
  size_t mark() const { return m_nodes.size(); }
  size_t mark_before_trivia() const { return m_nodes.size() - m_current.trivia; }
  bool has_preceding_break() const { return m_current.preceding_break.has_value(); }

  // The current token for the grammar's in-place conversions.
  CurrentToken& current() { return m_current; }
  const CurrentToken& current() const { return m_current; }
  SyntaxNode& current_node() {
    lex_deferred();
    return m_nodes.current();
  }
  // The current token as this kind instead.
  void convert_current(SyntaxKind kind) { SyntaxNodeAccess::set_kind(current_node(), kind); }
  NodeList& nodes() { return m_nodes; }
  // The last node in front of the current token's trivia; the list must not be empty there.
  SyntaxNode& last_node() { return m_nodes[mark_before_trivia() - 1]; }
  Lexer& lexer() {
    lex_deferred();
    return m_lexer;
  }
  std::string_view text() const { return m_text; }
  ParenMemo& memo() { return m_memo; }
  bool brackets_balanced() const { return m_balanced; }

  // ---- Consuming ----
  void fetch();
  void advance();
  bool advance_if(SyntaxKind kind);
  void advance_expecting(SyntaxKind kind);
  bool require(SyntaxKind kind);
  // Folds the nodes from `mark` to the current token's trivia into an inner node of this kind.
  // The run moves straight into the new node's block; no child vector is built on the way.
  void enclose(size_t mark, SyntaxKind kind) {
    const size_t end = mark_before_trivia();
    m_nodes.enclose(std::min(mark, end), end, kind);
  }
  // `advance` over the last token of the body of the innermost `under_closing_rule`, which ends
  // right after it: the token behind is judged under the rule that the body returns to, as the
  // body's end would judge it again anyway.
  void advance_last();
  // `advance_last` over the closing delimiter that ends the innermost `in_lex_mode` body (whose
  // `under_closing_rule` is the innermost one), lexing the token behind it in the mode that the
  // body returns to rather than lexing it twice.
  void advance_closing();

  // ---- Recording problems ----
  void report_missing(std::string_view description);
  void report_missing_at(size_t position, std::string_view description);
  void reject();
  void hint_last(std::string_view text);
  void drop_empty_errors();

  // ---- Modes ----
  template <class F>
  void in_lex_mode(LexMode mode, F&& body) {
    lex_deferred();
    const LexMode old = m_lexer.mode();
    const LexMode outer = m_outer_mode;
    m_outer_mode = old;
    m_lexer.set_mode(mode);
    body();
    m_outer_mode = outer;
    // After `advance_closing` the token behind the construct is already lexed in the old mode.
    if (old != mode && m_lexer.mode() != old) restore_lex_mode(old);
  }
  // `in_lex_mode` around `under_stop_rule`, as one: when the token behind the body is lexed again
  // in the old mode, it is not judged under the old rule first (which would lex a token that was
  // not lexed yet).
  template <class F>
  void in_lex_mode_under_rule(LexMode mode, StopRule rule, F&& body) {
    lex_deferred();
    const LexMode old = m_lexer.mode();
    const LexMode outer = m_outer_mode;
    m_outer_mode = old;
    m_lexer.set_mode(mode);
    const StopRule old_rule = m_stop;
    m_stop = rule;
    body();
    m_outer_mode = outer;
    if (old != mode && m_lexer.mode() != old) {
      m_stop = old_rule;
      restore_lex_mode(old);
    } else {
      set_stop_rule(old_rule);
    }
  }
  template <class F>
  void under_stop_rule(StopRule rule, F&& body) {
    const StopRule old = m_stop;
    m_stop = rule;
    body();
    set_stop_rule(old);
  }
  // `under_stop_rule` for a body that may end with `advance_last` or `advance_closing`.
  template <class F>
  void under_closing_rule(StopRule rule, F&& body) {
    const StopRule rule_after = m_rule_after;
    m_rule_after = m_stop;
    under_stop_rule(rule, body);
    m_rule_after = rule_after;
  }
  // Sets the rule and re-judges the current token; returns the previous rule.
  StopRule set_stop_rule(StopRule rule);

  // ---- Depth ----
  void descend() { m_depth++; }
  void ascend() { m_depth--; }
  bool too_deep() const { return m_depth >= kMaxDepth; }
  void skip_too_deep(SkipHow how);
  // Whether nesting is too deep for one more level here, having then skipped what `how` says.
  bool skipped_too_deep(SkipHow how) {
    if (!too_deep()) return false;
    skip_too_deep(how);
    return true;
  }

  // ---- Backtracking ----
  Snapshot snapshot();
  void rewind(const Snapshot& snapshot);
  // Takes up the current token and the lexer's place from the snapshot; the node list stays.
  void resume(const Snapshot& snapshot);

 private:
  void fetch_inline();
  SyntaxKind judge(SyntaxKind kind, const std::optional<PrecedingBreak>& brk) const;
  void rejudge();
  [[gnu::noinline]] void rejudge_unlexed();
  void restore_lex_mode(LexMode old);
  // Lexes the next token straight into the node list's empty current slot and returns its kind.
  SyntaxKind lex_into_slot() { return LexerAccess::next_into(m_lexer, &m_nodes.current()); }
  // Lexes the current token if it is unlexed.
  void lex_deferred() {
    if (m_current.unlexed) [[unlikely]]
      lex_now();
  }
  // Out of line: the callers of `lex_deferred` keep their registers.
  [[gnu::noinline]] void lex_now();

  // The blocks of the inner nodes this parser makes; installed before anything is lexed.
  NodeArena m_arena;
  NodeArena::Scope m_arena_scope{m_arena};
  std::string_view m_text;
  Lexer m_lexer;
  CurrentToken m_current;
  StopRule m_stop = StopRule::Never();
  LexMode m_outer_mode;  // the mode the innermost `in_lex_mode` returns to
  StopRule m_rule_after = StopRule::Never();  // the rule the innermost `under_closing_rule` returns to
  NodeList m_nodes{m_arena};
  ParenMemo m_memo;
  uint32_t m_depth = 0;
  bool m_balanced = true;
};

// Descends on construction and ascends on every way out of a grammar function.
class DepthGuard {
 public:
  explicit DepthGuard(Parser& p) : m_p(p) { m_p.descend(); }
  ~DepthGuard() { m_p.ascend(); }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Parser& m_p;
};

// ---- Markup (parser_markup.cpp) ----
void markup_element(Parser& p, bool at_start, size_t& nesting);
void markup_run(Parser& p, KindSet stop, bool first_at_start);
void bracket_block(Parser& p, size_t m);
void dollar_math(Parser& p, size_t m);
void hash_expression(Parser& p);

// ---- Math (parser_math.cpp) ----
// Elements up to one of `ends`, rejecting the tokens that start none.
void math_sequence(Parser& p, KindSet ends);

// ---- Code expressions (parser_code.cpp) ----
void statement_run(Parser& p, KindSet stop);
void code_expression(Parser& p, bool atomic, uint8_t minimum);
void brace_block(Parser& p);
void call_arguments(Parser& p);

// One turn of a parenthesized list (collections, arguments, parameters) opened by the node at m:
// Done at ")" (eaten by `advance_last`: the caller's rule scope for the list ends at Done) or at a
// token that closes an outer construct (the list is unclosed),
// Skipped after rejecting a token that cannot start an item, Item when one starts here.
enum class ListTurn : uint8_t { Done, Skipped, Item };
ListTurn list_turn(Parser& p, size_t m, const KindSet& starters);

// ---- Bindings, parameters and patterns (parser_patterns.cpp) ----
struct GroupState {
  bool reassignment = false;
  NameSet* bindings = nullptr;
  bool single = true;
  bool sink = false;
  size_t count = 0;
  size_t mark = 0;
};
void let_statement(Parser& p);
void closure_parameters(Parser& p, size_t m);
// `what` is the word of duplicate messages: "binding" or "parameter".
void binding_pattern(Parser& p, bool reassignment, NameSet& bindings, std::string_view what);
void pattern_group_items(Parser& p, GroupState& state);
SyntaxKind group_kind(const GroupState& state);

// ---- Statements and rules (parser_rules.cpp) ----
void set_statement(Parser& p);
void show_statement(Parser& p);
void context_expression(Parser& p, bool atomic);
void if_expression(Parser& p);
void while_expression(Parser& p);
void for_expression(Parser& p);
void import_statement(Parser& p);
void include_statement(Parser& p);
void break_statement(Parser& p);
void continue_statement(Parser& p);
void return_statement(Parser& p);

}  // namespace runel::parser
