// Fuzzes the lexer: the input, when it is valid UTF-8, is lexed to the end in markup, math and
// code mode. Every token must be non-empty, move the cursor by exactly its length, and the texts of
// all tokens (with the children of raw text and field accesses) must give back the input. In math
// mode the argument look-aheads run at every token start and must leave the cursor alone when they
// find nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runel/syntax/lexer.h"
#include "runel/utils/utf8.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "lex fuzz: %s\n", what);
  std::abort();
}

// The text of a node from its leaves, so that inner nodes the lexer built are walked too.
void collect(const runel::SyntaxNode& node, std::string& out) {
  if (node.is_inner()) {
    for (const runel::SyntaxNode& child : node.children()) collect(child, out);
    return;
  }
  out += node.leaf_text().view();
}

void lex(std::string_view text, runel::LexMode mode) {
  runel::Lexer lexer(text, mode);
  std::string joined;
  size_t tokens = 0;
  for (;;) {
    const size_t start = lexer.cursor();
    if (mode == runel::LexMode::Math) {
      runel::Lexer probe = lexer;
      auto named = probe.peek_math_named_arg(start);
      check(named || probe.cursor() == start, "named-argument look-ahead moved the cursor");
      probe = lexer;
      auto spread = probe.peek_math_spread_arg(start);
      check(spread || probe.cursor() == start, "spread look-ahead moved the cursor");
    }
    auto [kind, node] = lexer.next();
    if (kind == runel::SyntaxKind::End) {
      check(node.len() == 0 && lexer.cursor() == text.size(), "end before the end of the text");
      break;
    }
    check(kind == node.kind(), "token kind differs from its node's kind");
    check(node.len() > 0, "empty token");
    check(lexer.cursor() == start + node.len(), "cursor does not follow the token");
    collect(node, joined);
    check(++tokens <= text.size(), "more tokens than bytes");
  }
  check(joined == text, "tokens do not give back the input");
  check(lexer.column(text.size()) <= text.size(), "column beyond the offset");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runel::validate_utf8(text).is_ok()) return 0;
  lex(text, runel::LexMode::Markup);
  lex(text, runel::LexMode::Math);
  lex(text, runel::LexMode::Code);
  (void)runel::lexer::split_newlines(text);
  (void)runel::lexer::link_prefix(text);
  return 0;
}
