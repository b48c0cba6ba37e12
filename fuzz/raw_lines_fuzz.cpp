// Fuzzes the preparation of raw text: the first byte is the tab size, the rest the text (invalid
// UTF-8 replaced first, as every string of the language is valid). The lines, joined, must be the
// expanded text without its breaks; no line may hold a break, and there is one line more than
// breaks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runel/library/text/raw.h"
#include "lossy_utf8.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "raw lines fuzz: %s\n", what);
  std::abort();
}

// The length of the line break at `at`, 0 when there is none.
size_t break_at(std::string_view text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  if (b >= 0x0A && b <= 0x0C) return 1;
  if (text.substr(at, 2) == "\xC2\x85") return 2;
  if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") return 3;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t tab_size = data[0];
  const std::string text = fuzz::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const std::string expanded = runel::expand_raw_tabs(text, tab_size);
  check(expanded.find('\t') == std::string::npos, "a tab survived");
  size_t tabs = 0;
  for (char c : text) tabs += c == '\t';
  check(expanded.size() <= text.size() + tabs * (tab_size > 0 ? tab_size - 1 : 0), "longer than reserved");

  std::string unbroken;
  size_t breaks = 0;
  for (size_t at = 0; at < expanded.size();) {
    if (size_t len = break_at(expanded, at)) {
      breaks++;
      at += len;
      continue;
    }
    unbroken += expanded[at++];
  }

  const auto lines = runel::prepare_raw_lines(runel::RawContent::text(text), tab_size, runel::Span::detached());
  check(lines.size() == breaks + 1, "not one line more than breaks");
  std::string joined;
  for (const runel::RawTextLine& line : lines) {
    const std::string_view view = line.text.view();
    for (size_t at = 0; at < view.size(); at++) check(break_at(view, at) == 0, "a line holds a break");
    joined += view;
  }
  check(joined == unbroken, "the lines are not the expanded text");
  return 0;
}
