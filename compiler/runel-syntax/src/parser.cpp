#include "runel/syntax/parser.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>
#include <string>

#include "parser_internal.h"
#include "runel/timing/timing.h"
#include "syntax_node_records.h"

namespace runel {
namespace parser {

namespace {

SharedString expected_message(std::string_view description) {
  std::string message = "expected ";
  message += description;
  return SharedString(message);
}

}  // namespace

Parser::Parser(std::string_view text, size_t offset, LexMode mode)
    : m_text(text), m_lexer(text, mode), m_outer_mode(mode) {
  m_lexer.jump(offset);
  fetch();
}

// ---- The node list ---------------------------------------------------------------------------------

void NodeList::grow_to(size_t capacity) {
  // Nodes relocate bit for bit, so the block may move as realloc likes.
  void* data = std::realloc(static_cast<void*>(m_data), capacity * sizeof(SyntaxNode));
  if (data == nullptr) fatal("out of memory for the parser's node list");
  m_data = static_cast<SyntaxNode*>(data);
  m_capacity = capacity;
}

void NodeList::open_gap(size_t at) {
  if (m_size + 2 > m_capacity) grow_to(2 * m_capacity);
  std::memmove(static_cast<void*>(m_data + at + 1), static_cast<const void*>(m_data + at),
               (m_size + 1 - at) * sizeof(SyntaxNode));
  m_size++;
}

void NodeList::insert(size_t at, SyntaxNode&& node) {
  open_gap(at);
  new (m_data + at) SyntaxNode(std::move(node));
}

void NodeList::erase(size_t from, size_t to) {
  for (size_t i = from; i < to; i++) m_data[i].~SyntaxNode();
  std::memmove(static_cast<void*>(m_data + from), static_cast<const void*>(m_data + to),
               (m_size + 1 - to) * sizeof(SyntaxNode));
  m_size -= to - from;
}

void NodeList::enclose(size_t from, size_t end, SyntaxKind kind) {
  if (from == end) {
    open_gap(from);
    SyntaxNodeAccess::enclose_run(m_data + from, {}, kind);
    return;
  }
  // The run's slots hold no live nodes afterwards: the new node takes the first, and the nodes
  // behind the run (the trivia in front of the current token, mostly none or one, and the current
  // token) move up one by one, front to back, which is safe for the overlap.
  SyntaxNode* const data = m_data;
  SyntaxNodeAccess::enclose_in_list(m_arena, std::span<SyntaxNode>(data + from, end - from), kind);
  const size_t tail = m_size + 1 - end;
  // The current token was just stored word by word: copy_words reads it back the same way.
  for (size_t i = 0; i < tail; i++) copy_words(data + from + 1 + i, data + end + i);
  m_size = from + tail;
}

SyntaxNode NodeList::take_all(SyntaxKind kind) {
  enclose(0, m_size, kind);
  SyntaxNode root = std::move(m_data[0]);
  erase(0, 1);
  return root;
}

std::vector<SyntaxNode> NodeList::take_vector() {
  std::vector<SyntaxNode> out;
  out.reserve(m_size);
  for (size_t i = 0; i < m_size; i++) out.push_back(std::move(m_data[i]));
  erase(0, m_size);
  return out;
}

// ---- Consuming -------------------------------------------------------------------------------------

// Inlined into `advance`, which calls it for most tokens; elsewhere through `fetch`.
[[gnu::always_inline]] inline void Parser::fetch_inline() {
  const size_t prev_end = m_lexer.cursor();
  bool line_break = false;
  bool paragraph_break = false;
  size_t trivia = 0;
  for (;;) {
    const size_t start = m_lexer.cursor();
    const SyntaxKind kind = lex_into_slot();
    if (kind.is_trivia()) {
      m_nodes.commit();
      trivia++;
      if (kind == SyntaxKind::Parbreak) paragraph_break = true;
      if (m_lexer.newline()) {
        line_break = true;
        // A `#` behind a line break that ends the construct is often lexed in the wrong mode
        // (code, where it is an error with hints) and then again in the mode the construct returns
        // to. Its lex waits until someone looks at it; a `#` is never trivia here.
        const size_t at = m_lexer.cursor();
        if (m_stop.kind == StopRule::Kind::AtLineBreak && at < m_text.size() && m_text[at] == '#') [[unlikely]] {
          new (&m_nodes.current()) SyntaxNode();
          m_current.kind = SyntaxKind::End;
          m_current.trivia = trivia;
          m_current.start = at;
          m_current.prev_end = prev_end;
          m_current.unlexed = true;
          PrecedingBreak brk;
          brk.paragraph_break = paragraph_break;
          if (m_lexer.mode() == LexMode::Markup) brk.column = m_lexer.column(at);
          m_current.preceding_break = brk;
          return;
        }
      }
      continue;
    }
    m_current.kind = kind;
    m_current.trivia = trivia;
    m_current.start = start;
    m_current.prev_end = prev_end;
    break;
  }
  m_current.preceding_break.reset();
  if (line_break) {
    PrecedingBreak brk;
    brk.paragraph_break = paragraph_break;
    if (m_lexer.mode() == LexMode::Markup) brk.column = m_lexer.column(m_current.start);
    m_current.preceding_break = brk;
    m_current.kind = judge(m_current.kind, m_current.preceding_break);
  }
}

void Parser::fetch() { fetch_inline(); }

SyntaxKind Parser::judge(SyntaxKind kind, const std::optional<PrecedingBreak>& brk) const {
  if (!brk) return kind;
  bool stop = false;
  switch (m_stop.kind) {
    case StopRule::Kind::Never: stop = false; break;
    case StopRule::Kind::AtLineBreak: stop = true; break;
    case StopRule::Kind::AtLineBreakExceptContinuation:
      stop = kind != SyntaxKind::Else && kind != SyntaxKind::Dot;
      break;
    case StopRule::Kind::AtParagraphBreak: stop = brk->paragraph_break; break;
    case StopRule::Kind::AtOrBelowColumn: stop = brk->column && *brk->column <= m_stop.column; break;
  }
  return stop ? SyntaxKind(SyntaxKind::End) : kind;
}

void Parser::rejudge() {
  if (!m_current.preceding_break) return;
  if (m_current.unlexed) [[unlikely]] {
    rejudge_unlexed();
    return;
  }
  m_current.kind = judge(m_nodes.current().kind(), m_current.preceding_break);
}

void Parser::rejudge_unlexed() {
  // The rule that left the token unlexed judges every token alike.
  if (m_stop.kind == StopRule::Kind::AtLineBreak) return;
  lex_now();
  m_current.kind = judge(m_nodes.current().kind(), m_current.preceding_break);
}

void Parser::advance() {
  lex_deferred();
  m_nodes.commit();
  fetch_inline();
}

void Parser::advance_last() {
  lex_deferred();
  m_nodes.commit();
  const StopRule inner = m_stop;
  m_stop = m_rule_after;
  fetch();
  m_stop = inner;
}

void Parser::advance_closing() {
  lex_deferred();
  m_nodes.commit();
  m_lexer.set_mode(m_outer_mode);
  const StopRule inner = m_stop;
  m_stop = m_rule_after;
  fetch();
  m_stop = inner;
}

void Parser::lex_now() {
  m_current.unlexed = false;
  // The slot held the default node, which owns nothing.
  if (lex_into_slot().is_trivia()) fatal("a token left unlexed turned out to be trivia");
}

bool Parser::advance_if(SyntaxKind kind) {
  if (!at(kind)) return false;
  advance();
  return true;
}

void Parser::advance_expecting(SyntaxKind kind) {
  if (!at(kind)) fatal("the parser advanced over a token it did not expect");
  advance();
}

bool Parser::require(SyntaxKind kind) {
  if (at(kind)) {
    advance();
    return true;
  }
  if (kind == SyntaxKind::Ident && m_current.kind.is_keyword()) {
    drop_empty_errors();
    advance();
    last_node().expected("identifier");
    return false;
  }
  if (kind.is_grouping()) m_balanced = false;
  report_missing(kind.name());
  return false;
}

// ---- Recording problems ----------------------------------------------------------------------------

void Parser::report_missing(std::string_view description) {
  if (m_current.kind == SyntaxKind::Error) {
    // The lexer's error stands for what was missing.
    drop_empty_errors();
    advance();
    return;
  }
  const size_t p = mark_before_trivia();
  if (p > 0 && m_nodes[p - 1].kind() == SyntaxKind::Error) return;
  report_missing_at(p, description);
}

void Parser::report_missing_at(size_t position, std::string_view description) {
  position = std::min(position, mark_before_trivia());
  m_nodes.insert(position, SyntaxNode::error(expected_message(description), SharedString()));
}

void Parser::reject() {
  drop_empty_errors();
  if (m_current.kind.is_grouping()) m_balanced = false;
  advance();
  last_node().unexpected();
}

void Parser::hint_last(std::string_view text) {
  const size_t p = mark_before_trivia();
  if (p == 0) return;
  SyntaxNode& node = m_nodes[p - 1];
  if (node.variant() != SyntaxNode::Variant::Error && node.variant() != SyntaxNode::Variant::Warned) return;
  node.hint(SharedString(text));
}

void Parser::drop_empty_errors() {
  const size_t t = mark_before_trivia();
  size_t from = t;
  while (from > 0 && m_nodes[from - 1].kind() == SyntaxKind::Error && m_nodes[from - 1].len() == 0) from--;
  if (from == t) return;
  m_nodes.erase(from, t);
}

// ---- Modes -----------------------------------------------------------------------------------------

void Parser::restore_lex_mode(LexMode old) {
  // The token behind the construct was lexed in the inner mode; lex it again in the outer one.
  m_lexer.set_mode(old);
  m_lexer.jump(m_current.prev_end);
  m_nodes.drop_from(m_nodes.size() - m_current.trivia);
  m_current.unlexed = false;
  fetch();
}

StopRule Parser::set_stop_rule(StopRule rule) {
  StopRule old = m_stop;
  m_stop = rule;
  rejudge();
  return old;
}

// ---- Depth -----------------------------------------------------------------------------------------

void Parser::skip_too_deep(SkipHow how) {
  const size_t m = mark();
  StopRule old = m_stop;
  m_stop = StopRule::Never();

  size_t open = 0;
  auto count = [&open](SyntaxKind kind) {
    switch (kind) {
      case SyntaxKind::LeftBrace:
      case SyntaxKind::LeftBracket:
      case SyntaxKind::LeftParen:
        if (open < std::numeric_limits<size_t>::max()) open++;
        break;
      case SyntaxKind::RightBrace:
      case SyntaxKind::RightBracket:
      case SyntaxKind::RightParen:
        if (open > 0) open--;
        break;
      default: break;
    }
  };

  // Never advance over the end itself: that would put an empty End leaf into the tree.
  if (!how.up_to) {
    while (!at_end()) {
      count(m_current.kind);
      advance();
      if (open == 0) break;
    }
  } else if (!at_end()) {
    count(m_current.kind);
    advance();
    while (!at_end() && !(open == 0 && how.up_to->contains(m_current.kind))) {
      count(m_current.kind);
      advance();
    }
  }

  set_stop_rule(old);

  const size_t end = mark_before_trivia();
  const size_t from = std::min(m, end);
  size_t n = 0;
  for (size_t i = from; i < end; i++) n += m_nodes[i].len();
  m_nodes.erase(from, end);
  const size_t text_end = m_current.prev_end;
  SharedString skipped(m_text.substr(text_end - n, n));
  m_nodes.insert(from, SyntaxNode::error(SharedString("maximum parsing depth exceeded"), std::move(skipped)));
}

// ---- Backtracking ----------------------------------------------------------------------------------

Snapshot Parser::snapshot() {
  lex_deferred();
  return Snapshot{m_current, m_nodes.current(), m_lexer.cursor(), m_lexer.mode(), m_nodes.size()};
}

void Parser::rewind(const Snapshot& snapshot) {
  m_nodes.truncate(snapshot.nodes_len);
  resume(snapshot);
}

void Parser::resume(const Snapshot& snapshot) {
  m_lexer.jump(snapshot.cursor);
  m_lexer.set_mode(snapshot.mode);
  m_current = snapshot.current;
  m_nodes.current() = snapshot.node;
}

}  // namespace parser

using parser::Parser;

SyntaxNode parse(std::string_view text) {
  TimingScope scope("parse");
  Parser p(text, 0, LexMode::Markup);
  // A document's top level holds about one node per ten bytes of text; room for that from the
  // start spares the list its copies while it grows.
  p.nodes().reserve(text.size() / 8);
  bool at_start = true;
  size_t nesting = 0;
  while (!p.at_end()) {
    parser::markup_element(p, at_start, nesting);
    at_start = p.has_preceding_break();
  }
  return p.take_root(SyntaxKind::Markup);
}

SyntaxNode parse_code(std::string_view text) {
  TimingScope scope("parse code");
  Parser p(text, 0, LexMode::Code);
  parser::statement_run(p, parser::KindSet{SyntaxKind::End});
  return p.take_root(SyntaxKind::Code);
}

SyntaxNode parse_math(std::string_view text) {
  TimingScope scope("parse math");
  Parser p(text, 0, LexMode::Math);
  parser::math_sequence(p, parser::KindSet{SyntaxKind::End});
  return p.take_root(SyntaxKind::Math);
}

std::optional<SyntaxNode> parse_block_alone(std::string_view text, IndexRange range) {
  Parser p(text, range.first, LexMode::Code);
  // A range that does not start at the block's opening would put trivia in front of it.
  if (p.current().trivia != 0) return std::nullopt;
  if (p.at(SyntaxKind::LeftBracket)) {
    const size_t m = p.mark();
    parser::bracket_block(p, m);
    p.enclose(m, SyntaxKind::ContentBlock);
  } else if (p.at(SyntaxKind::LeftBrace)) {
    parser::brace_block(p);
  } else {
    return std::nullopt;
  }
  if (!p.brackets_balanced() || p.current().prev_end != range.second) return std::nullopt;
  if (p.nodes().empty()) return std::nullopt;
  return std::move(p.nodes()[0]);
}

std::optional<std::vector<SyntaxNode>> parse_markup_run(std::string_view text, IndexRange range, bool& at_start,
                                                        size_t& nesting, bool top_level) {
  Parser p(text, range.first, LexMode::Markup);
  at_start = at_start || p.has_preceding_break();
  while (!p.at_end() && p.current().start < range.second) {
    if (!top_level && p.at(SyntaxKind::RightBracket) && nesting == 0) break;
    parser::markup_element(p, at_start, nesting);
    at_start = p.has_preceding_break();
  }
  if (!p.brackets_balanced() || p.current().start != range.second) return std::nullopt;
  return p.take_nodes();
}

}  // namespace runel
