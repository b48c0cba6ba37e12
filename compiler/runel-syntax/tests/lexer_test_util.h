// Helpers for the lexer tests: whole texts lexed into (kind, text) lists, and the message, hints
// and sub-ranges of error and warning nodes in a comparable form.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runel/syntax/lexer.h"
#include "runel/syntax/syntax_node.h"

namespace runel::lexer_test {

struct Tok {
  SyntaxKind kind;
  std::string text;
  friend bool operator==(const Tok&, const Tok&) = default;
};

inline void PrintTo(const Tok& t, std::ostream* os) { *os << t.kind << " \"" << t.text << "\""; }

inline const char* mode_name(LexMode mode) {
  switch (mode) {
    case LexMode::Markup: return "markup";
    case LexMode::Math: return "math";
    default: return "code";
  }
}

// Every token up to End, with the node of each.
inline std::vector<std::pair<SyntaxKind, SyntaxNode>> lex_nodes(std::string_view text, LexMode mode) {
  Lexer lexer(text, mode);
  std::vector<std::pair<SyntaxKind, SyntaxNode>> out;
  for (size_t guard = 0; guard <= text.size(); guard++) {
    auto token = lexer.next();
    if (token.first == SyntaxKind::End) return out;
    out.push_back(std::move(token));
  }
  ADD_FAILURE() << "lexing did not end";
  return out;
}

inline std::vector<Tok> lex_all(std::string_view text, LexMode mode) {
  std::vector<Tok> out;
  for (auto& [kind, node] : lex_nodes(text, mode)) out.push_back({kind, node.full_text().str()});
  return out;
}

// One input and the tokens it lexes into.
struct TokenCase {
  std::string text;
  std::vector<Tok> expected;
};

inline void check_tokens(LexMode mode, const std::vector<TokenCase>& cases) {
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lex_all(c.text, mode), c.expected);
  }
}

inline std::vector<Tok> children_of(const SyntaxNode& node) {
  std::vector<Tok> out;
  for (const SyntaxNode& child : node.children()) out.push_back({child.kind(), child.full_text().str()});
  return out;
}

// A hint's text with its sub-range, when it has one.
struct HintOf {
  std::string text;
  std::optional<std::pair<uint32_t, uint32_t>> range = std::nullopt;
  friend bool operator==(const HintOf&, const HintOf&) = default;
};

inline void PrintTo(const HintOf& h, std::ostream* os) {
  *os << "\"" << h.text << "\"";
  if (h.range) *os << " @" << h.range->first << ".." << h.range->second;
}

struct Problem {
  std::string message;
  std::optional<std::pair<uint32_t, uint32_t>> range = std::nullopt;
  std::vector<HintOf> hints = {};
  friend bool operator==(const Problem&, const Problem&) = default;
};

inline void PrintTo(const Problem& p, std::ostream* os) {
  *os << "\"" << p.message << "\"";
  if (p.range) *os << " @" << p.range->first << ".." << p.range->second;
  for (const HintOf& h : p.hints) {
    *os << "; hint ";
    PrintTo(h, os);
  }
}

inline std::optional<std::pair<uint32_t, uint32_t>> sub_range_of(const DiagSpan& span) {
  std::optional<SubRange> sub = SubRange::from_word(span.second_word());
  if (!sub) return std::nullopt;
  return std::pair{sub->start, sub->end};
}

inline Problem problem_of(const SyntaxDiagnostic& d) {
  Problem p{d.message.str(), sub_range_of(d.span), {}};
  for (const Hint& h : d.hints) p.hints.push_back({h.text.str(), sub_range_of(h.span)});
  return p;
}

// The single error of a node (which must have exactly one).
inline Problem error_of(const SyntaxNode& node) {
  SyntaxDiagnostics d = node.errors_and_warnings();
  EXPECT_EQ(d.errors.size(), 1u);
  if (d.errors.empty()) return {};
  return problem_of(d.errors[0]);
}

}  // namespace runel::lexer_test
