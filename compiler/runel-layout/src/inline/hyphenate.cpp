#include "inline/hyphenate.h"

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runel/assets/hyphenation.h"

namespace runel::hyphenation {

namespace {

struct Slot {
  std::once_flag once;
  HyphenDict* dict = nullptr;  // never freed: lives as long as the process
};

// One slot per pair of lowercase letters, so that a loaded language is found without a lock.
std::array<Slot, 26 * 26>& slots() {
  static std::array<Slot, 26 * 26> table;
  return table;
}

bool is_code(std::string_view code) {
  return code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
}

HyphenDict* dictionary(std::string_view code) {
  if (!is_code(code)) return nullptr;
  Slot& slot = slots()[static_cast<size_t>(code[0] - 'a') * 26 + static_cast<size_t>(code[1] - 'a')];
  std::call_once(slot.once, [&] {
    std::optional<std::span<const uint8_t>> patterns = assets::hyphenation_patterns(code);
    if (!patterns) return;
    // libhyphen reads a FILE; the patterns are only read through it.
    FILE* file = fmemopen(const_cast<uint8_t*>(patterns->data()), patterns->size(), "r");
    if (file == nullptr) return;
    slot.dict = hnj_hyphen_load_file(file);
    std::fclose(file);
  });
  return slot.dict;
}

}  // namespace

bool supports(std::string_view code) { return is_code(code) && assets::hyphenation_patterns(code).has_value(); }

std::vector<size_t> syllable_ends(std::string_view code, std::string_view word) {
  std::vector<size_t> ends;
  HyphenDict* dict = dictionary(code);
  if (dict == nullptr || word.empty()) return ends;

  // Patterns are lowercase; a simple case mapping keeps one character per character.
  std::string lowered;
  lowered.reserve(word.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
  int32_t len = static_cast<int32_t>(word.size());
  size_t count = 0;
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    UChar32 lower = c < 0 ? 0xFFFD : u_tolower(c);
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, lower);
    lowered.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    count++;
  }

  std::vector<char> hyphens(lowered.size() + 5, '0');
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  int failed = hnj_hyphen_hyphenate2(dict, lowered.data(), static_cast<int>(lowered.size()), hyphens.data(), nullptr,
                                     &rep, &pos, &cut);
  if (rep != nullptr) {
    for (size_t i = 0; i < lowered.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
  if (failed != 0) return ends;

  // With UTF-8 patterns libhyphen answers per character, not per byte: an odd digit at character
  // j allows a break after j + 1 characters.
  for (size_t j = 0; j + 1 < count; ++j) {
    if ((hyphens[j] & 1) != 0) ends.push_back(j + 1);
  }
  return ends;
}

}  // namespace runel::hyphenation
