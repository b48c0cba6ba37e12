// Fuzzes the parser: the input, when it is valid UTF-8, is parsed with each of the three entry
// points. Every tree must read back the input exactly, and every inner node's length must be the
// sum of its children's. The reparser's entry points run over a range picked from the input and
// must, when they accept it, yield exactly the text of that range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/parser.h"
#include "runel/utils/utf8.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "parse fuzz: %s\n", what);
  std::abort();
}

// Appends the subtree's leaf texts and checks the stored lengths on the way. Chains nest as deep
// as the input is long, so the walk keeps its own stack: (node, output size at entry, visited).
void walk(const runel::SyntaxNode& root, std::string& out) {
  struct Frame {
    const runel::SyntaxNode* node;
    size_t before;
    bool expanded;
  };
  std::vector<Frame> stack{{&root, 0, false}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    const runel::SyntaxNode* node = top.node;
    if (!node->is_inner()) {
      out += node->leaf_text().view();
      stack.pop_back();
      continue;
    }
    if (top.expanded) {
      check(out.size() - top.before == node->len(), "inner length differs from its children's");
      stack.pop_back();
      continue;
    }
    top.expanded = true;
    top.before = out.size();
    auto children = node->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back({&*child, 0, false});
  }
}

void check_tree(const runel::SyntaxNode& root, std::string_view text) {
  std::string joined;
  walk(root, joined);
  check(joined == text, "tree does not give back the input");
  check(root.full_text().view() == text, "full text differs from the input");
  (void)root.errors_and_warnings();
}

size_t char_boundary(std::string_view text, size_t at) {
  if (at > text.size()) at = text.size();
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at--;
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runel::validate_utf8(text).is_ok()) return 0;
  check_tree(runel::parse(text), text);
  check_tree(runel::parse_code(text), text);
  check_tree(runel::parse_math(text), text);

  // A range derived from the input itself, so that the fuzzer can steer it.
  if (!text.empty()) {
    size_t a = char_boundary(text, static_cast<unsigned char>(text[0]) % (text.size() + 1));
    size_t b = char_boundary(text, text.size() - static_cast<unsigned char>(text.back()) % (text.size() + 1));
    if (a > b) std::swap(a, b);
    const std::string_view expected = text.substr(a, b - a);
    if (auto block = runel::parse_block_alone(text, {a, b})) {
      std::string joined;
      walk(*block, joined);
      check(joined == expected, "block does not give back its range");
    }
    bool at_start = (text[0] & 1) != 0;
    size_t nesting = static_cast<unsigned char>(text.back()) % 3;
    if (auto nodes = runel::parse_markup_run(text, {a, b}, at_start, nesting, (text.back() & 1) != 0)) {
      std::string joined;
      for (const runel::SyntaxNode& node : *nodes) walk(node, joined);
      check(joined == expected, "markup run does not give back its range");
    }
  }
  return 0;
}
