#include "runel/utils/pico.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "runel/utils/debug_str.h"
#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

constexpr bool exceptions_are_sorted_and_unpackable() {
  for (size_t i = 0; i < PICO_EXCEPTIONS.size(); i++) {
    // An inline-packable entry would never be reached: packing is tried first.
    if (detail::pico_pack(PICO_EXCEPTIONS[i]) != 0) return false;
    if (i > 0 && !(PICO_EXCEPTIONS[i - 1] < PICO_EXCEPTIONS[i])) return false;
  }
  return true;
}
static_assert(exceptions_are_sorted_and_unpackable(),
              "PICO_EXCEPTIONS must be sorted and unpackable");

// Where a failed compile-time intern tells the developer to add a name.
constexpr std::string_view kExceptionsFile = "compiler/runel-utils/include/runel/utils/pico.h";

// Names are copied once into chunks that live as long as the process; views into them stay valid.
class NameStorage {
 public:
  std::string_view copy(std::string_view text) {
    if (text.size() > kChunkSize / 4) {
      m_chunks.push_back(std::make_unique<char[]>(text.size()));
      std::memcpy(m_chunks.back().get(), text.data(), text.size());
      return {m_chunks.back().get(), text.size()};
    }
    if (m_free < text.size()) {
      m_chunks.push_back(std::make_unique<char[]>(kChunkSize));
      m_next = m_chunks.back().get();
      m_free = kChunkSize;
    }
    char* out = m_next;
    std::memcpy(out, text.data(), text.size());
    m_next += text.size();
    m_free -= text.size();
    return {out, text.size()};
  }

 private:
  static constexpr size_t kChunkSize = 4096;
  std::vector<std::unique_ptr<char[]>> m_chunks;
  char* m_next = nullptr;
  size_t m_free = 0;
};

// The run-time table. No code path can fail while holding the lock (nothing throws and allocation
// failure ends the process), so there is no "broken table" state to track.
class PicoInterner {
 public:
  uint64_t intern(std::string_view text) {
    // Most names are interned again and again: a hit takes only the shared lock.
    {
      std::shared_lock reading(m_lock);
      if (auto it = m_ids.find(text); it != m_ids.end()) return it->second;
    }
    std::unique_lock guard(m_lock);
    // Another thread may have added the name between the two locks.
    if (auto it = m_ids.find(text); it != m_ids.end()) return it->second;
    std::string_view stored = m_storage.copy(text);
    uint64_t id = detail::kPicoFirstRuntimeId + m_names.size();
    m_names.push_back(stored);
    m_ids.emplace(stored, id);
    return id;
  }

  std::string_view resolve(uint64_t id) {
    std::shared_lock guard(m_lock);
    uint64_t index = id - detail::kPicoFirstRuntimeId;
    if (index >= m_names.size()) fatal("index out of range");
    return m_names[index];
  }

 private:
  std::shared_mutex m_lock;
  std::vector<std::string_view> m_names;
  std::unordered_map<std::string_view, uint64_t> m_ids;
  NameStorage m_storage;
};

// Created on first use and deliberately never destroyed, so that names resolved from other static
// destructors at exit stay valid.
PicoInterner& interner() {
  static PicoInterner* table = new PicoInterner();
  return *table;
}

char pico_char(uint64_t code) {
  if (code <= 26) return static_cast<char>('a' + code - 1);
  if (code == 27) return '-';
  return static_cast<char>('1' + code - 28);
}

}  // namespace

namespace detail {

void failed_to_compile_time_intern(std::string_view text, bool too_long) {
  std::string_view reason = too_long ? "the maximum auto-internible string length is 12"
                                     : "can only auto-intern the chars 'a'-'z', '1'-'4', and '-'";
  // Assembled without allocating; a long name cuts the message off at the buffer's end.
  char buffer[512];
  size_t len = 0;
  auto put = [&](std::string_view piece) {
    size_t n = std::min(piece.size(), sizeof(buffer) - len);
    std::memcpy(buffer + len, piece.data(), n);
    len += n;
  };
  put("failed to compile-time intern string \"");
  put(text);
  put("\". ");
  put(reason);
  put(". you can add an exception to ");
  put(kExceptionsFile);
  put(" to intern longer strings.");
  fatal(std::string_view(buffer, len));
}

}  // namespace detail

PicoStr PicoStr::intern(std::string_view text) {
  if (uint64_t packed = detail::pico_pack(text)) return PicoStr(packed);
  if (uint64_t id = detail::pico_fixed_id(text)) return PicoStr(id);
  return PicoStr(interner().intern(text));
}

ResolvedPicoStr PicoStr::resolve() const {
  ResolvedPicoStr out;
  if (m_value & detail::kPicoInlineBit) {
    for (uint64_t rest = m_value & ~detail::kPicoInlineBit; rest != 0; rest >>= 5) {
      out.m_inline[out.m_len++] = pico_char(rest & 31);
    }
    return out;
  }
  std::string_view name = m_value < detail::kPicoFirstRuntimeId ? PICO_EXCEPTIONS[m_value - 1]
                                                                : interner().resolve(m_value);
  out.m_static = name.data();
  out.m_len = name.size();
  return out;
}

std::string PicoStr::debug() const { return debug_str(resolve().as_str()); }

void PicoStr::hash(StableHasher& h) const { h.write_u64(m_value); }

std::ostream& operator<<(std::ostream& out, const ResolvedPicoStr& s) { return out << s.as_str(); }

std::ostream& operator<<(std::ostream& out, PicoStr s) { return out << s.debug(); }

}  // namespace runel
