// PicoStr: a small name (label, tag or attribute name, key) interned as one 64-bit number.
//
// Every name has exactly one PicoStr, so comparing, ordering and hashing look at the number only;
// the order is that of the numbers, not of the texts. Three forms, never 0:
//   - inline (bit 63 set): up to 12 characters of a-z, '-', 1-4, five bits each from bit 0 up;
//   - fixed (1 to 65): entry id - 1 of PICO_EXCEPTIONS, long or unpackable names the library uses;
//   - run-time (66 and up): entries of one process-wide table, issued in order of interning.
// Inline and fixed names cost no allocation and no lock. The run-time table sits behind one
// reader-writer lock, copies each name once into storage that is never freed, and never shrinks;
// run-time ids are valid only in the process that issued them. Any thread may intern and resolve.
// A PicoStr is a trivially copyable 8-byte value; a ResolvedPicoStr is its text, held inline or as
// a view of permanent storage, and may outlive everything but the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace runel {

class StableHasher;

// Sorted by bytes; fixed id = index + 1. Adding a name here renumbers those after it.
// clang-format off
inline constexpr std::array<std::string_view, 65> PICO_EXCEPTIONS = {
    "accept-charset", "allowfullscreen", "annotation-xml", "aria-activedescendant",
    "aria-autocomplete", "aria-colcount", "aria-colindex", "aria-controls", "aria-describedby",
    "aria-disabled", "aria-dropeffect", "aria-errormessage", "aria-expanded", "aria-haspopup",
    "aria-keyshortcuts", "aria-labelledby", "aria-multiline", "aria-multiselectable",
    "aria-orientation", "aria-placeholder", "aria-posinset", "aria-readonly", "aria-relevant",
    "aria-required", "aria-roledescription", "aria-rowcount", "aria-rowindex", "aria-selected",
    "aria-valuemax", "aria-valuemin", "aria-valuenow", "aria-valuetext", "autocapitalize",
    "cjk-latin-spacing", "contenteditable", "discretionary-ligatures", "fetchpriority",
    "formnovalidate", "h5", "h6", "historical-ligatures", "linethickness", "mmultiscripts",
    "movablelimits", "number-clearance", "number-margin", "numbering-scope", "onbeforeprint",
    "onbeforeunload", "onlanguagechange", "onmessageerror", "onrejectionhandled",
    "onunhandledrejection", "page-numbering", "par-line-marker", "popovertarget",
    "popovertargetaction", "referrerpolicy", "shadowrootclonable",
    "shadowrootcustomelementregistry", "shadowrootdelegatesfocus", "shadowrootmode",
    "shadowrootserializable", "transparentize", "writingsuggestions"
};
// clang-format on

namespace detail {

inline constexpr uint64_t kPicoInlineBit = uint64_t{1} << 63;
inline constexpr size_t kPicoMaxInline = 12;
inline constexpr uint64_t kPicoFirstRuntimeId = PICO_EXCEPTIONS.size() + 1;

// The 5-bit code of a byte of the inline alphabet, 0 for any other byte.
constexpr uint64_t pico_code(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint64_t>(c - 'a' + 1);
  if (c == '-') return 27;
  if (c >= '1' && c <= '4') return static_cast<uint64_t>(c - '1' + 28);
  return 0;
}

// The inline form of `text`, or 0 when it is too long or has a byte outside the alphabet.
constexpr uint64_t pico_pack(std::string_view text) {
  if (text.size() > kPicoMaxInline) return 0;
  uint64_t value = 0;
  for (size_t i = text.size(); i-- > 0;) {
    uint64_t code = pico_code(text[i]);
    if (code == 0) return 0;
    value = (value << 5) | code;
  }
  return value | kPicoInlineBit;
}

// The fixed id of `text`, or 0 when it is not in PICO_EXCEPTIONS.
constexpr uint64_t pico_fixed_id(std::string_view text) {
  size_t lo = 0, hi = PICO_EXCEPTIONS.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (PICO_EXCEPTIONS[mid] < text) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < PICO_EXCEPTIONS.size() && PICO_EXCEPTIONS[lo] == text ? lo + 1 : 0;
}

[[noreturn]] void failed_to_compile_time_intern(std::string_view text, bool too_long);

}  // namespace detail

class ResolvedPicoStr {
 public:
  std::string_view as_str() const {
    return m_static ? std::string_view(m_static, m_len) : std::string_view(m_inline, m_len);
  }
  operator std::string_view() const { return as_str(); }  // NOLINT: implicit by design
  std::string_view operator*() const { return as_str(); }

  friend bool operator==(const ResolvedPicoStr& a, const ResolvedPicoStr& b) {
    return a.as_str() == b.as_str();
  }
  friend bool operator==(const ResolvedPicoStr& a, std::string_view b) { return a.as_str() == b; }

 private:
  friend class PicoStr;
  ResolvedPicoStr() = default;

  const char* m_static = nullptr;  // null for the inline form
  size_t m_len = 0;
  char m_inline[detail::kPicoMaxInline] = {};
};

class PicoStr {
 public:
  // The name's PicoStr, adding it to the run-time table when it has neither fixed form.
  static PicoStr intern(std::string_view text);

  // The inline or fixed PicoStr of a name the program itself fixes; never touches the run-time
  // table. Any other name ends the process, or fails to compile when evaluated at compile time.
  static constexpr PicoStr constant(std::string_view text) {
    if (uint64_t packed = detail::pico_pack(text)) return PicoStr(packed);
    if (uint64_t id = detail::pico_fixed_id(text)) return PicoStr(id);
    detail::failed_to_compile_time_intern(text, text.size() > detail::kPicoMaxInline);
  }

  ResolvedPicoStr resolve() const;
  constexpr uint64_t raw() const { return m_value; }

  // The name in double quotes, with escapes.
  std::string debug() const;

  void hash(StableHasher& h) const;

  friend constexpr bool operator==(PicoStr, PicoStr) = default;
  friend constexpr auto operator<=>(PicoStr, PicoStr) = default;

 private:
  constexpr explicit PicoStr(uint64_t value) : m_value(value) {}

  uint64_t m_value;
};

static_assert(sizeof(PicoStr) == 8);

// The text as it is.
std::ostream& operator<<(std::ostream& out, const ResolvedPicoStr& s);
// The debug form.
std::ostream& operator<<(std::ostream& out, PicoStr s);

}  // namespace runel

template <>
struct std::hash<runel::PicoStr> {
  size_t operator()(runel::PicoStr s) const noexcept { return std::hash<uint64_t>{}(s.raw()); }
};
