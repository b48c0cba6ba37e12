/*
 * Implements a byte buffer whose copies share one reference-counted block. The block holds the
 * bytes behind a virtual interface, together with a cached view, hash and line index derived from
 * them. Appending changes the block in place just when this handle is its sole owner and the
 * payload is the vector kind; otherwise a new block is built, so other handles keep their
 * contents. A handle that was moved from or released holds a null block, and reading through it is
 * not allowed.
 */
#include "runel/library/foundations/bytes.h"

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

namespace runel {

namespace {

// The kind that this type creates: an owned, growable byte vector.
class VecPayload final : public BytesPayload {
 public:
  explicit VecPayload(std::vector<uint8_t> data) : m_data(std::move(data)) {}

  // The address of a static member is unique to this type within the process, so it can serve as a
  // type id. It must match before the static_casts in add_assign and into_vec, and it may differ
  // in another run.
  static u128 id() { return static_cast<u128>(reinterpret_cast<uintptr_t>(&kTag)); }

  u128 type_id() const override { return id(); }
  std::span<const uint8_t> as_bytes() const override { return m_data; }
  std::optional<std::string_view> as_text() const override { return std::nullopt; }

  std::vector<uint8_t>& data() { return m_data; }

 private:
  static constexpr char kTag = 0;
  std::vector<uint8_t> m_data;
};

}  // namespace

Bytes::Bytes() : Bytes(std::vector<uint8_t>{}) {}

Bytes::Bytes(std::vector<uint8_t> data) : Bytes(from_payload(std::make_unique<VecPayload>(std::move(data)))) {}

Bytes Bytes::from_string(std::string_view text) { return Bytes(std::vector<uint8_t>(text.begin(), text.end())); }

Bytes Bytes::from_payload(std::unique_ptr<BytesPayload> payload) {
  // Ownership passes from the unique_ptr to the block's reference count. The payload must not be
  // null, since its view is cached at once.
  BytesPayload* block = payload.release();
  block->m_view = block->as_bytes();
  return Bytes(block);
}

u128 Bytes::vec_type_id() { return VecPayload::id(); }

Bytes& Bytes::operator=(const Bytes& other) {
  // Handles on the same block, self-assignment included, need no change of the count.
  if (m_block != other.m_block) {
    other.retain();
    release();
    m_block = other.m_block;
  }
  return *this;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    // If both handles share a block, this drops one of its two references and the block survives
    // to be taken over below.
    release();
    m_block = std::exchange(other.m_block, nullptr);
  }
  return *this;
}

void Bytes::retain() const {
  if (!m_block) return;
  m_block->m_refs.retain();
}

void Bytes::release() {
  // The last reference deletes the block. The pointer is cleared in either case, so a second
  // release does nothing.
  if (m_block && m_block->m_refs.release()) delete m_block;
  m_block = nullptr;
}

Result<Lines, Utf8Error> Bytes::lines() const {
  BytesPayload::LinesCache& cache = m_block->m_lines;
  if (__atomic_load_n(&cache.state, __ATOMIC_ACQUIRE) != detail::kLazyBuilt) {
    // The callback captures nothing and receives the handle as its context argument. A UTF-8 error
    // is cached like a success, so invalid bytes are not validated again on the next call.
    detail::lazy_build_once(cache.state, [](const void* self) {
      const Bytes& bytes = *static_cast<const Bytes*>(self);
      BytesPayload::LinesCache& lines = bytes.m_block->m_lines;
      std::string_view text = bytes.as_chars();
      auto valid = validate_utf8(text);
      if (valid.is_err()) {
        lines.value.emplace(Err(valid.error()));
      } else {
        lines.value.emplace(Lines::new_(std::string(text)));
      }
    }, this);
  }
  return *cache.value;
}

u128 Bytes::hash128() const {
  return m_block->m_hash.get_or_insert_with([&] { return ::runel::hash128(as_slice()); });
}

void Bytes::add_assign(Bytes rhs) {
  if (rhs.empty()) return;
  // An empty left side takes over the right block, whatever its payload kind, without copying
  // bytes.
  if (empty()) {
    *this = std::move(rhs);
    return;
  }
  // Appending a copy of the buffer to itself leaves two references to the block, so it takes the
  // copying path below and the vector never inserts from its own storage.
  if (is_unique() && m_block->type_id() == VecPayload::id()) {
    // Sole owner: nobody else can see the bytes, the hash or the line index change.
    std::vector<uint8_t>& data = static_cast<VecPayload*>(m_block)->data();
    std::span<const uint8_t> more = rhs.as_slice();
    data.insert(data.end(), more.begin(), more.end());
    // The insert may have moved the storage, so the old view could dangle; the cached hash and
    // lines describe the old bytes and have to go too.
    m_block->m_view = data;
    m_block->m_hash.reset();
    std::destroy_at(&m_block->m_lines);
    std::construct_at(&m_block->m_lines);
    return;
  }
  std::vector<uint8_t> joined;
  joined.reserve(size() + rhs.size());
  joined.insert(joined.end(), as_slice().begin(), as_slice().end());
  joined.insert(joined.end(), rhs.as_slice().begin(), rhs.as_slice().end());
  *this = Bytes(std::move(joined));
}

Result<std::string_view, Utf8Error> Bytes::as_str() const {
  RUNEL_TRY(validate_utf8(as_chars()));
  // The text is a view into the block, so it must not outlive the block or an in-place append.
  return as_chars();
}

Result<SharedString, Utf8Error> Bytes::to_str() const {
  std::string_view text = RUNEL_TRY(as_str());
  return SharedString(text);
}

std::vector<uint8_t> Bytes::into_vec() && {
  if (is_unique() && m_block->type_id() == VecPayload::id()) {
    // A sole owner gives its vector away without a copy, and the block, whose view is now stale,
    // is dropped at once. In the other case the bytes are copied and this handle keeps its block.
    std::vector<uint8_t> out = std::move(static_cast<VecPayload*>(m_block)->data());
    release();
    return out;
  }
  return std::vector<uint8_t>(as_slice().begin(), as_slice().end());
}

SharedString Bytes::repr() const { return SharedString(fmt::format("bytes({})", size())); }

std::string Bytes::debug() const { return fmt::format("Bytes({})", size()); }

}  // namespace runel
