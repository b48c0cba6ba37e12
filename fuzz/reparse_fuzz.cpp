// Fuzzes the incremental reparser through Source::edit. The input is the initial text, then edits
// separated by 0xFF bytes (which valid UTF-8 never holds): two bytes pick the position, one the
// number of characters to delete, the rest is the replacement. An input without separators gets a
// few edits derived from its own bytes. After every edit the tree must equal a full parse of the
// new text ignoring spans, keep its numbering in order, and keep the spans of the nodes outside
// the rebuilt range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../compiler/runel-syntax/tests/reparse_check.h"
#include "runel/syntax/source.h"
#include "runel/utils/utf8.h"

namespace {

using runel::IndexRange;

bool is_boundary(std::string_view text, size_t at) {
  return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// `chars` characters after `start`, on a boundary.
IndexRange char_range(std::string_view text, size_t start, size_t chars) {
  start %= text.size() + 1;
  while (!is_boundary(text, start)) start--;
  size_t end = start;
  for (size_t i = 0; i < chars && end < text.size(); i++) {
    end++;
    while (!is_boundary(text, end)) end++;
  }
  return {start, end};
}

struct Edit {
  size_t position;
  size_t chars;
  std::string with;
};

std::vector<std::string_view> split(std::string_view data) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t at = 0; at <= data.size(); at++) {
    if (at == data.size() || static_cast<unsigned char>(data[at]) == 0xFF) {
      parts.push_back(data.substr(from, at - from));
      from = at + 1;
    }
  }
  return parts;
}

std::vector<Edit> derived_edits(std::string_view text) {
  static const char* const kPieces[] = {"a", " ", "\n", "[", "]", "{", "}", "#", "$", "\"", "*", "_", "=",
                                        "- ", "/", ":", "`", "#let x = 1", "//", "/*", "\\", "é", ""};
  uint64_t state = 0x9E3779B97F4A7C15ULL ^ text.size();
  for (char c : text) state = (state ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  std::vector<Edit> edits;
  for (int i = 0; i < 4; i++) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint64_t r = state >> 16;
    edits.push_back({static_cast<size_t>(r), static_cast<size_t>((r >> 24) % 4),
                     kPieces[(r >> 32) % (sizeof(kPieces) / sizeof(kPieces[0]))]});
  }
  return edits;
}

// Control bytes (a NUL above all) would cut the report short or hide in it.
std::string visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void fail(const std::string& problem, std::string_view old_text, IndexRange range, std::string_view with) {
  std::fprintf(stderr, "reparse fuzz: %s\nold text (%zu bytes): %s\nedit %zu..%zu -> %s\n", visible(problem).c_str(),
               old_text.size(), visible(old_text).c_str(), range.first, range.second, visible(with).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = split(input);
  if (parts[0].size() > 4096 || runel::validate_utf8(parts[0]).is_err()) return 0;

  std::vector<Edit> edits;
  if (parts.size() == 1) {
    edits = derived_edits(parts[0]);
  } else {
    for (size_t i = 1; i < parts.size() && edits.size() < 8; i++) {
      std::string_view part = parts[i];
      if (part.size() < 3) continue;
      std::string_view with = part.substr(3);
      if (runel::validate_utf8(with).is_err()) continue;
      auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(part[i])); };
      edits.push_back({byte(0) | (byte(1) << 8), byte(2) % 16, std::string(with)});
    }
  }

  runel::Source source = runel::Source::new_(runel::FileId::from_raw(1), std::string(parts[0]));
  for (const Edit& edit : edits) {
    std::string old_text(source.text());
    IndexRange range = char_range(old_text, edit.position, edit.chars);
    std::vector<runel::reparse_test::NodeRecord> before = runel::reparse_test::collect_nodes(source.root());
    IndexRange rebuilt = source.edit(range, edit.with);
    runel::reparse_test::EditCheck check =
        runel::reparse_test::check_edit(before, source, range, edit.with.size(), rebuilt);
    if (!check.problem.empty()) fail(check.problem, old_text, range, edit.with);
  }
  return 0;
}
