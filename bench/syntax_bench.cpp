// The lexer on a generated 1 MiB document of prose, markup, embedded code and math, switching
// modes the way the parser does; and on the same kinds of text each in a single mode.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runel/syntax/lexer.h"

namespace {

using runel::LexMode;
using runel::Lexer;
using runel::SyntaxKind;

constexpr size_t kDocSize = 1 << 20;

const char* const kWords[] = {"the",    "layout", "of",   "a",       "page",  "with", "several", "columns",
                              "and",    "some",   "text", "between", "them",  "caf\xC3\xA9", "na\xC3\xAFve",
                              "figure", "table",  "is",   "shown",   "below", "in",   "detail"};

// Paragraphs, headings, lists, embedded calls with content arguments, code lines and equations,
// from a fixed seed so that every run lexes the same text.
std::string make_document(std::mt19937& rng, size_t size) {
  auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };
  std::string doc;
  doc.reserve(size + 256);
  while (doc.size() < size) {
    switch (rng() % 8) {
      case 0:
        doc += "== " + word() + " " + word() + " <sec-" + word() + ">\n\n";
        break;
      case 1:
        doc += "- " + word() + " *" + word() + "* and _" + word() + "_\n- " + word() + " " + word() + "\n\n";
        break;
      case 2:
        doc += "#let " + word() + "-x = (" + std::to_string(rng() % 1000) + ", 2.5pt, \"" + word() +
               "\\n\", true, none)\n";
        break;
      case 3:
        doc += "The " + word() + " #emph[" + word() + " " + word() + "] and #text(size: 12pt)[" + word() +
               "] see @sec-" + word() + ".\n";
        break;
      case 4:
        doc += "$ sum_(i=0)^n i^2 = (n (n + 1) (2n + 1)) / 6 $ where $x -> oo$ holds.\n\n";
        break;
      case 5:
        doc += "#{ let total = 0; for i in range(10) { total += i * 2 }; total }\n";
        break;
      case 6:
        doc += "```rust\nfn main() {\n    println!(\"hi\");\n}\n```\n";
        break;
      default:
        for (int i = 0; i < 12; i++) doc += word() + (i % 5 == 4 ? ", " : " ");
        doc += "-- " + word() + "... // a comment\n";
        break;
    }
  }
  return doc;
}

// A small stand-in for the parser's mode changes: "#" starts one code expression that ends after
// an identifier or closing bracket not followed by "(", "[" or "."; brackets nest; "[" in code is
// markup; "$" toggles math.
size_t lex_document(std::string_view text) {
  struct Frame {
    LexMode mode;
    SyntaxKind closer;  // End: the frame of an embedded expression
  };
  Lexer lexer(text, LexMode::Markup);
  std::vector<Frame> stack;
  size_t tokens = 0;
  auto enter = [&](LexMode inner, SyntaxKind closer) {
    stack.push_back({lexer.mode(), closer});
    lexer.set_mode(inner);
  };
  auto leave = [&] {
    lexer.set_mode(stack.back().mode);
    stack.pop_back();
  };
  auto continues = [&] {
    size_t at = lexer.cursor();
    return at < text.size() && (text[at] == '(' || text[at] == '[' || text[at] == '.');
  };
  for (;;) {
    auto [kind, node] = lexer.next();
    if (kind == SyntaxKind::End) break;
    tokens++;
    switch (lexer.mode()) {
      case LexMode::Markup:
        if (kind == SyntaxKind::Hash) enter(LexMode::Code, SyntaxKind::End);
        if (kind == SyntaxKind::Dollar) enter(LexMode::Math, SyntaxKind::Dollar);
        if (kind == SyntaxKind::RightBracket && !stack.empty() && stack.back().closer == kind) leave();
        break;
      case LexMode::Math:
        if (kind == SyntaxKind::Dollar && !stack.empty()) leave();
        break;
      default:
        if (kind == SyntaxKind::LeftParen) enter(LexMode::Code, SyntaxKind::RightParen);
        if (kind == SyntaxKind::LeftBrace) enter(LexMode::Code, SyntaxKind::RightBrace);
        if (kind == SyntaxKind::LeftBracket) enter(LexMode::Markup, SyntaxKind::RightBracket);
        if ((kind == SyntaxKind::RightParen || kind == SyntaxKind::RightBrace) && !stack.empty() &&
            stack.back().closer == kind)
          leave();
        if (lexer.mode() == LexMode::Code && !stack.empty() && stack.back().closer == SyntaxKind::End &&
            (kind == SyntaxKind::Ident || kind == SyntaxKind::RightParen || kind == SyntaxKind::RightBrace ||
             kind == SyntaxKind::RightBracket) &&
            !continues())
          leave();
        break;
    }
  }
  return tokens;
}

size_t lex_in(std::string_view text, LexMode mode) {
  Lexer lexer(text, mode);
  size_t tokens = 0;
  while (lexer.next().first != SyntaxKind::End) tokens++;
  return tokens;
}

const std::string& document() {
  static const std::string doc = [] {
    std::mt19937 rng(42);
    return make_document(rng, kDocSize);
  }();
  return doc;
}

void BM_LexDocument(benchmark::State& state) {
  const std::string& doc = document();
  size_t tokens = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tokens = lex_document(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexDocument);

// The same document read as markup, as code and as math throughout: each mode's hot paths alone.
void BM_LexSingleMode(benchmark::State& state) {
  const std::string& doc = document();
  const auto mode = static_cast<LexMode>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lex_in(doc, mode));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_LexSingleMode)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
