#include "inline/hyphenate.h"

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "runel/assets/hyphenation.h"

namespace runel::hyphenation {

namespace {

// Reads the tables that compile_patterns.py wrote from libhyphen's loaded dictionary: LEB128
// integers, the signed ones zigzag-encoded. A table that runs short reads as zeros and is refused.
class TableReader {
 public:
  explicit TableReader(std::span<const uint8_t> data) : m_data(data) {}

  uint64_t uleb() {
    uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      uint8_t byte = this->byte();
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return value;
  }
  int64_t sleb() {
    uint64_t value = uleb();
    return (value & 1) != 0 ? -static_cast<int64_t>(value >> 1) - 1 : static_cast<int64_t>(value >> 1);
  }
  uint8_t byte() {
    if (m_at >= m_data.size()) {
      m_short = true;
      return 0;
    }
    return m_data[m_at++];
  }
  std::span<const uint8_t> bytes(size_t n) {
    if (n > m_data.size() - m_at) {
      m_short = true;
      m_at = m_data.size();
      return {};
    }
    std::span<const uint8_t> out = m_data.subspan(m_at, n);
    m_at += n;
    return out;
  }
  bool failed() const { return m_short; }

 private:
  std::span<const uint8_t> m_data;
  size_t m_at = 0;
  bool m_short = false;
};

// Copies `text` with its terminating zero into the pool and answers where it starts.
char* pooled(std::vector<char>& pool, std::span<const uint8_t> text) {
  // The pool is sized up front, so these pointers stay valid.
  char* at = pool.data() + pool.size();
  pool.insert(pool.end(), text.begin(), text.end());
  pool.push_back('\0');
  return at;
}

// One level of libhyphen's dictionary with the storage its pointers point into; lives as long as
// the process.
struct Level {
  HyphenDict dict{};
  std::vector<HyphenState> states;
  std::vector<HyphenTrans> transitions;
  std::vector<char> strings;
  std::vector<char> nohyphen;
};

bool read_level(TableReader& in, size_t table_size, Level& level) {
  HyphenDict& dict = level.dict;
  dict.lhmin = static_cast<char>(in.sleb());
  dict.rhmin = static_cast<char>(in.sleb());
  dict.clhmin = static_cast<char>(in.sleb());
  dict.crhmin = static_cast<char>(in.sleb());
  dict.utf8 = static_cast<int>(in.sleb());
  dict.nohyphenl = static_cast<int>(in.sleb());
  if (uint64_t len = in.uleb(); len > 0) {
    std::span<const uint8_t> raw = in.bytes(len - 1);
    level.nohyphen.assign(raw.begin(), raw.end());
    level.nohyphen.push_back('\0');
    dict.nohyphen = level.nohyphen.data();
  }
  std::span<const uint8_t> cset = in.bytes(in.uleb());
  std::copy_n(cset.begin(), std::min<size_t>(cset.size(), MAX_NAME - 1), dict.cset);

  uint64_t states = in.uleb();
  uint64_t transitions = in.uleb();
  uint64_t strings = in.uleb();
  // Every state and transition takes at least two bytes of the table and every string byte one
  // (plus its terminating zero): larger counts mean a broken table, refused before allocating.
  if (in.failed() || states > table_size || transitions > table_size || strings > 2 * table_size) return false;
  level.states.resize(states);
  level.transitions.reserve(transitions);
  level.strings.reserve(strings);
  for (size_t index = 0; index < level.states.size(); ++index) {
    HyphenState& state = level.states[index];
    // States are stored relative to their own index, which keeps the numbers small.
    auto state_at = [&](int64_t delta) { return static_cast<int64_t>(index) + delta; };
    uint64_t flags = in.uleb();
    if ((flags & 1) != 0) {
      uint64_t len = in.uleb();
      if (level.strings.size() + len + 1 > strings) return false;
      state.match = pooled(level.strings, in.bytes(len));
    }
    if ((flags & 2) != 0) {
      uint64_t len = in.uleb();
      if (level.strings.size() + len + 1 > strings) return false;
      state.repl = pooled(level.strings, in.bytes(len));
      state.replindex = static_cast<signed char>(in.sleb());
      state.replcut = static_cast<signed char>(in.sleb());
    }
    int64_t fallback = state_at(in.sleb());
    if (fallback < -1 || fallback >= static_cast<int64_t>(states)) return false;
    state.fallback_state = static_cast<int>(fallback);
    uint64_t count = in.uleb();
    if (level.transitions.size() + count > transitions) return false;
    state.num_trans = static_cast<int>(count);
    state.trans = level.transitions.data() + level.transitions.size();
    for (uint64_t t = 0; t < count; ++t) {
      char ch = static_cast<char>(in.byte());
      int64_t next = state_at(in.sleb());
      if (next < 0 || next >= static_cast<int64_t>(states)) return false;
      level.transitions.push_back(HyphenTrans{ch, static_cast<int>(next)});
    }
    if (in.failed()) return false;
  }
  dict.num_states = static_cast<int>(states);
  dict.states = level.states.data();
  return !in.failed();
}

// The levels of the compiled patterns, chained; none for a table it cannot read.
std::unique_ptr<std::vector<Level>> rebuild(std::span<const uint8_t> table) {
  TableReader in(table);
  std::span<const uint8_t> magic = in.bytes(5);
  if (in.failed() || std::memcmp(magic.data(), "RHYB\x01", 5) != 0) return nullptr;
  uint64_t count = in.uleb();
  if (count == 0 || count > 16) return nullptr;
  auto levels = std::make_unique<std::vector<Level>>(count);
  for (Level& level : *levels) {
    if (!read_level(in, table.size(), level)) return nullptr;
  }
  for (size_t i = 0; i + 1 < levels->size(); ++i) (*levels)[i].dict.nextlevel = &(*levels)[i + 1].dict;
  return levels;
}

struct Slot {
  std::once_flag once;
  // Kept for the life of the process, like the patterns they come from.
  std::unique_ptr<std::vector<Level>> levels;
  HyphenDict* dict = nullptr;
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
    if (std::optional<std::span<const uint8_t>> table = assets::hyphenation_patterns(code)) {
      slot.levels = rebuild(*table);
      if (slot.levels) slot.dict = &slot.levels->front().dict;
    }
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
