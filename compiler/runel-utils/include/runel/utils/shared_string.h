// SharedString: the compiler's string.
//
// Texts of up to 15 bytes live inline in the 16-byte value and need no heap memory. Longer texts live
// in one reference-counted heap buffer; copying a SharedString then costs one atomic increment, and
// changing it copies the buffer first when another holder shares it (copy on write). Copies may be
// read and released from any thread; one value is changed by one thread at a time. The bytes are
// UTF-8 by convention but never checked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"

namespace runel {

class StableHasher;

namespace shared_string_detail {

// The bytes to keep of each word when a text of n <= 15 bytes is read as two words.
struct ShortMasks {
  uint64_t lo[16];
  uint64_t hi[16];
  constexpr ShortMasks() : lo(), hi() {
    for (size_t n = 0; n < 16; n++) {
      lo[n] = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
      hi[n] = n <= 8 ? 0 : (uint64_t{1} << (8 * (n - 8))) - 1;
    }
  }
};
inline constexpr ShortMasks kShortMasks{};

}  // namespace shared_string_detail

class SharedString {
 public:
  static constexpr size_t kInlineCapacity = 15;

  SharedString() { clear_inline(); }
  // Short texts are copied inline here; every token of the lexer takes this path.
  SharedString(std::string_view text) {  // NOLINT: implicit by design
    if (text.size() > kInlineCapacity) {
      clear_inline();
      init_heap(text);
      return;
    }
    set_short(text.data(), text.size());
  }
  // The same for a text followed by enough readable bytes that 16 can be read from its start (a
  // token inside its source, say): a short one is copied by masking two whole words, without the
  // branches on its length that texts of varying lengths mispredict.
  struct Padded {};
  SharedString(std::string_view text, Padded) {
    if (text.size() > kInlineCapacity) {
      clear_inline();
      init_heap(text);
      return;
    }
    set_short_padded(text.data(), text.size());
  }
  SharedString(const char* text) : SharedString(std::string_view(text)) {}  // NOLINT
  SharedString(const std::string& text) : SharedString(std::string_view(text)) {}  // NOLINT

  // The inline form is plain bytes, and the heap form a pointer: both move by copying the value.
  SharedString(const SharedString& other) {
    std::memcpy(static_cast<void*>(this), &other, sizeof(SharedString));
    retain();
  }
  SharedString(SharedString&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(SharedString));
    other.clear_inline();
  }
  SharedString& operator=(const SharedString& other) {
    if (this == &other) return *this;
    other.retain();
    release();
    std::memcpy(static_cast<void*>(this), &other, sizeof(SharedString));
    return *this;
  }
  SharedString& operator=(SharedString&& other) noexcept {
    if (this == &other) return *this;
    release();
    std::memcpy(static_cast<void*>(this), &other, sizeof(SharedString));
    other.clear_inline();
    return *this;
  }
  ~SharedString() { release(); }

  const char* data() const { return is_inline() ? m_inline.bytes : m_heap.ptr->bytes; }
  size_t size() const { return is_inline() ? m_inline.len : heap_len(); }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT: implicit by design
  std::string str() const { return std::string(view()); }

  // Whether the text is stored inside the value itself.
  bool is_inline() const { return m_inline.len != kHeapTag; }
  // The heap buffer a copy counts a reference in; null for an inline text.
  const void* heap_block() const { return is_inline() ? nullptr : m_heap.ptr; }
  // Whether both hold one heap buffer, or the same inline bytes: equal texts, known without
  // reading a heap buffer. False says nothing: equal texts may live apart.
  bool shares(const SharedString& other) const {
    if (is_inline() != other.is_inline()) return false;
    if (!is_inline()) return m_heap.ptr == other.m_heap.ptr;
    return std::memcmp(m_inline.bytes, other.m_inline.bytes, sizeof m_inline) == 0;
  }

  void push_str(std::string_view text);
  void push(char c) { push_str(std::string_view(&c, 1)); }
  SharedString& operator+=(std::string_view text) {
    push_str(text);
    return *this;
  }
  // Shortens the text to `len` bytes (no-op when it is not longer).
  void truncate(size_t len);
  void clear();

  // The canonical stream: the UTF-8 bytes, then 0xFF.
  void hash(StableHasher& hasher) const;

  friend bool operator==(const SharedString& a, const SharedString& b) { return a.view() == b.view(); }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const std::string& b) { return a.view() == b; }
  friend auto operator<=>(const SharedString& a, const SharedString& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const SharedString& a, std::string_view b) { return a.view() <=> b; }

 private:
  friend struct SharedStringTestAccess;
  // The text's length lives in the value (`heap_len`): copies sharing a buffer never change it.
  struct Buffer {
    RefCount refs;
    size_t cap;
    char bytes[];
  };
  static constexpr uint8_t kHeapTag = 0xFF;
  static constexpr uint64_t kHeapLenMask = (uint64_t{1} << 56) - 1;

  // The heap form keeps its length beside the pointer, below the tag: walks that sum the lengths of
  // many texts (a syntax tree's leaves, say) then load no buffer.
  size_t heap_len() const {
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(&m_heap) + 8, sizeof word);
    return word & kHeapLenMask;
  }
  void set_heap_len(size_t len) {
    const uint64_t word = (uint64_t{len} & kHeapLenMask) | (uint64_t{kHeapTag} << 56);
    std::memcpy(reinterpret_cast<char*>(&m_heap) + 8, &word, sizeof word);
  }

  // Stores n <= 15 bytes and their count as two words built in registers: fixed-size loads
  // instead of a call to memcpy, and two whole-word stores that a later copy of the value can read
  // back without waiting for byte stores to merge.
  void set_short(const char* from, size_t n) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the inline form is laid out little-endian");
    // Hides the source object from the optimiser: inlined into a caller with a small source (a
    // three-letter code), GCC would see the wider loads of the paths a short `n` never takes and
    // report bytes past the source as uninitialised. The empty statement costs nothing.
    asm("" : "+r"(from));
    uint64_t lo = 0;
    uint64_t hi = 0;
    if (n >= 8) {
      std::memcpy(&lo, from, 8);
      if (n > 8) {
        std::memcpy(&hi, from + n - 8, 8);
        hi >>= 8 * (16 - n);
      }
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      lo = a | (uint64_t{b} << (8 * (n - 4)));
    } else if (n >= 2) {
      uint16_t a, b;
      std::memcpy(&a, from, 2);
      std::memcpy(&b, from + n - 2, 2);
      lo = a | (uint64_t{b} << (8 * (n - 2)));
    } else if (n == 1) {
      lo = static_cast<unsigned char>(from[0]);
    }
    hi |= uint64_t{n} << 56;
    std::memcpy(m_inline.bytes, &lo, 8);
    std::memcpy(m_inline.bytes + 8, &hi, 8);
  }
  void set_short_padded(const char* from, size_t n) {
    uint64_t lo;
    uint64_t hi;
    std::memcpy(&lo, from, 8);
    std::memcpy(&hi, from + 8, 8);
    lo &= shared_string_detail::kShortMasks.lo[n];
    hi = (hi & shared_string_detail::kShortMasks.hi[n]) | (uint64_t{n} << 56);
    std::memcpy(m_inline.bytes, &lo, 8);
    std::memcpy(m_inline.bytes + 8, &hi, 8);
  }
  void clear_inline() {
    for (auto& b : m_inline.bytes) b = 0;
    m_inline.len = 0;
  }
  void retain() const {
    if (!is_inline()) retain_heap();
  }
  void release() {
    if (!is_inline()) release_heap();
  }
  void retain_heap() const;
  void release_heap();
  // Takes a text longer than the inline capacity.
  void init_heap(std::string_view text);
  static Buffer* allocate(size_t cap);
  // Makes the heap buffer private with room for `cap` bytes, or moves to the heap.
  char* make_unique_with_capacity(size_t cap);

  union {
    struct {
      char bytes[kInlineCapacity];
      uint8_t len;  // kHeapTag marks the heap form
    } m_inline;
    struct {
      Buffer* ptr;
      char len[7];  // see `heap_len`
      uint8_t tag;
    } m_heap;
  };
};

template <>
inline constexpr bool kTriviallyRelocatable<SharedString> = true;

static_assert(sizeof(SharedString) == 16);

SharedString operator+(const SharedString& a, std::string_view b);

}  // namespace runel

template <>
struct std::hash<runel::SharedString> {
  size_t operator()(const runel::SharedString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
