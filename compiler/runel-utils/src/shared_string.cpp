/*
 * Implements the heap side and the edits of a string that holds short text inside the object and
 * longer text in a reference-counted buffer. Edits to heap text first pass through
 * make_unique_with_capacity, which guarantees a buffer no other string shares, so the other
 * holders keep their text.
 */
#include "runel/utils/shared_string.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "runel/utils/hash.h"

namespace runel {

SharedString::Buffer* SharedString::allocate(size_t cap) {
  void* raw = ::operator new(sizeof(Buffer) + cap);
  auto* buf = static_cast<Buffer*>(raw);
  new (&buf->refs) RefCount();
  buf->cap = cap;
  return buf;
}

// Overwrites the heap pointer without releasing anything, so the object must not own a buffer at
// this point. Capacity equals the length, so the first append reallocates.
void SharedString::init_heap(std::string_view text) {
  Buffer* buf = allocate(text.size());
  std::memcpy(buf->bytes, text.data(), text.size());
  m_heap.ptr = buf;
  set_heap_len(text.size());
}

void SharedString::retain_heap() const {
  m_heap.ptr->refs.retain();
}

void SharedString::release_heap() {
  Buffer* buf = m_heap.ptr;
  if (buf->refs.release()) ::operator delete(buf);
}

char* SharedString::make_unique_with_capacity(size_t cap) {
  if (!is_inline() && m_heap.ptr->refs.is_unique() && m_heap.ptr->cap >= cap) {
    return m_heap.ptr->bytes;
  }
  size_t len = size();
  size_t new_cap = cap;
  if (!is_inline()) new_cap = std::max(cap, m_heap.ptr->cap);
  // Doubling keeps repeated appends cheap: with 20 bytes held in a buffer of 20 and 25 requested,
  // the new capacity is 40.
  new_cap = std::max(new_cap, len * 2);
  Buffer* buf = allocate(new_cap);
  std::memcpy(buf->bytes, data(), len);
  // The old buffer is let go after its bytes are copied, since this may free it.
  release();
  m_heap.ptr = buf;
  set_heap_len(len);
  return buf->bytes;
}

void SharedString::push_str(std::string_view text) {
  if (text.empty()) return;
  size_t len = size();
  size_t new_len = len + text.size();
  if (is_inline() && new_len <= kInlineCapacity) {
    std::memmove(m_inline.bytes + len, text.data(), text.size());
    m_inline.len = static_cast<uint8_t>(new_len);
    return;
  }
  // `text` may point into our own buffer, which the next call can free.
  std::string copy;
  if (text.data() >= data() && text.data() < data() + len) {
    copy.assign(text);
    text = copy;
  }
  char* bytes = make_unique_with_capacity(new_len);
  std::memcpy(bytes + len, text.data(), text.size());
  set_heap_len(new_len);
}

void SharedString::truncate(size_t len) {
  if (len >= size()) return;
  // Text that fits inline goes back inline, giving up this string's hold on the buffer.
  if (len <= kInlineCapacity) {
    *this = SharedString(std::string_view(data(), len));
    return;
  }
  make_unique_with_capacity(size());
  set_heap_len(len);
}

void SharedString::clear() {
  release();
  clear_inline();
}

void SharedString::hash(StableHasher& hasher) const { hasher.write_str(view()); }

SharedString operator+(const SharedString& a, std::string_view b) {
  SharedString out = a;
  out.push_str(b);
  return out;
}

}  // namespace runel
