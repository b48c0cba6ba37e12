// Frame: a laid-out box, a finite size holding an ordered list of positioned items.
//
// Frames are values. The item list is shared behind an atomic reference count, so a clone is one
// increment; the owner changes a shared list only after making its own copy. The list carries a
// lazily filled 128-bit hash, cleared by every change, so hashing a frame again is one read. The
// count, the hash and the entries share one heap block, and a frame without items has none.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/size.h"
#include "runel/library/layout/transform.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/ref_count.h"

namespace runel {

// Payloads of other subsystems, held behind pointers so that this header stays light.
struct TextItem;
struct Shape;
class Image;
struct Curve;
struct Destination;

enum class FrameKind : uint8_t { Soft, Hard };

class FrameItem;
using FrameEntry = std::pair<Point, FrameItem>;

// The shared record: the cached hash (0 = not computed) and the entries in drawing order.
struct FrameItems;

class Frame {
 public:
  Frame() = default;
  Frame(const Frame& other)
      : m_size(other.m_size), m_baseline(other.m_baseline), m_items(other.m_items), m_kind(other.m_kind) {
    retain(m_items);
  }
  Frame(Frame&& other) noexcept
      : m_size(other.m_size),
        m_baseline(other.m_baseline),
        m_items(std::exchange(other.m_items, nullptr)),
        m_kind(other.m_kind) {}
  Frame& operator=(const Frame& other) {
    retain(other.m_items);
    release(m_items);
    m_size = other.m_size;
    m_baseline = other.m_baseline;
    m_items = other.m_items;
    m_kind = other.m_kind;
    return *this;
  }
  Frame& operator=(Frame&& other) noexcept {
    if (this == &other) return *this;
    release(m_items);
    m_size = other.m_size;
    m_baseline = other.m_baseline;
    m_items = std::exchange(other.m_items, nullptr);
    m_kind = other.m_kind;
    return *this;
  }
  ~Frame() { release(m_items); }

  static Frame new_(Size size, FrameKind kind);
  static Frame soft(Size size) { return new_(size, FrameKind::Soft); }
  static Frame hard(Size size) { return new_(size, FrameKind::Hard); }

  Size size() const { return m_size; }
  Abs width() const { return m_size.x; }
  Abs height() const { return m_size.y; }
  void set_size(Size size) { m_size = size; }
  std::optional<Abs> baseline() const { return m_baseline; }
  void set_baseline(std::optional<Abs> baseline) { m_baseline = baseline; }
  FrameKind kind() const { return m_kind; }
  void set_kind(FrameKind kind) { m_kind = kind; }
  bool is_empty() const;
  // The item count, the layer at which the next push lands.
  size_t layer() const;
  std::span<const FrameEntry> items() const;

  void push(Point pos, FrameItem item);
  void insert(size_t index, Point pos, FrameItem item);
  void prepend(Point pos, FrameItem item);
  // The items, in their order, before all existing ones, in one step.
  void prepend_multiple(std::vector<FrameEntry> items);
  void push_frame(Point pos, Frame frame);
  // The item count of a frame of `layer` items once `frame` is pushed onto it with push_frame.
  static size_t layer_after_push(size_t layer, const Frame& frame);
  // Room for `count` items in all, so that a frame assembled from parts of known sizes is
  // allocated once; push_frame then copies into it even where it could share the first part's.
  void reserve(size_t count);

  void translate(Point offset);
  void translate_visual(Point offset);
  Point resize(Size target, Axes<AxisAlignment> align);

  void transform(const Transform& transform);
  void clip(std::shared_ptr<const Curve> outline);
  void set_parent(struct GroupParent parent);
  void label(Label label);

  void hide();

  // The item list's hash, computed and cached on first use.
  u128 items_hash() const;
  // False when no element of `kind` starts in the frame or in any group within it, so that a walk
  // looking for such starts may pass the frame by; true when one may.
  bool may_start(const ContentVtable& kind) const;
  // Whether both frames share one item record; any two frames without items do.
  bool shares_items_with(const Frame& other) const { return m_items == other.m_items; }

  // "Frame [item, item]".
  std::string debug() const;

 private:
  // A private record with room for `extra` more entries, grown as a vector grows, its hash
  // slot cleared.
  FrameItems& make_mut(size_t extra = 0);
  static void retain(FrameItems* items);
  static void release(FrameItems* items);
  static void destroy(FrameItems* items);
  template <class F>
  void wrap(F&& set_field);
  // Keeps the list's set of starting kinds known after a push that added `added` to `before`.
  void keep_starts(uint64_t before, uint64_t added);
  static uint64_t starts_of_item(const FrameItem& item);

  Size m_size;
  std::optional<Abs> m_baseline;
  // None while the frame holds no items.
  FrameItems* m_items = nullptr;
  FrameKind m_kind = FrameKind::Soft;
};

struct GroupParent {
  Location location;
  uint8_t mode = 0;
};

// A group's transform, one word: nearly every group has none (the identity, kept as no block),
// and in the group itself it took six. Reads as the transform; a copy copies it.
class GroupTransform {
 public:
  GroupTransform() = default;
  GroupTransform(const Transform& transform) { *this = transform; }  // NOLINT: implicit like the transform
  GroupTransform(const GroupTransform& other) { *this = other.get(); }
  GroupTransform(GroupTransform&&) noexcept = default;
  GroupTransform& operator=(const GroupTransform& other) {
    if (this != &other) *this = other.get();
    return *this;
  }
  GroupTransform& operator=(GroupTransform&&) noexcept = default;
  GroupTransform& operator=(const Transform& transform);

  const Transform& get() const { return m_value ? *m_value : kIdentity; }
  operator const Transform&() const { return get(); }  // NOLINT: reads as the transform
  bool is_identity() const { return get().is_identity(); }
  friend bool operator==(const GroupTransform& a, const GroupTransform& b) { return a.get() == b.get(); }
  friend bool operator==(const GroupTransform& a, const Transform& b) { return a.get() == b; }

 private:
  static constexpr Transform kIdentity = Transform::identity();
  std::unique_ptr<const Transform> m_value;
};

// A group's parent, one word where an optional took six: reads like the optional; a copy copies it.
class GroupParentSlot {
 public:
  GroupParentSlot() = default;
  GroupParentSlot(std::nullopt_t) {}  // NOLINT: implicit like the optional's
  GroupParentSlot(GroupParent parent) : m_value(std::make_unique<const GroupParent>(parent)) {}  // NOLINT
  GroupParentSlot(const GroupParentSlot& other)
      : m_value(other.m_value ? std::make_unique<const GroupParent>(*other.m_value) : nullptr) {}
  GroupParentSlot(GroupParentSlot&&) noexcept = default;
  GroupParentSlot& operator=(const GroupParentSlot& other) {
    if (this != &other) *this = GroupParentSlot(other);
    return *this;
  }
  GroupParentSlot& operator=(GroupParentSlot&&) noexcept = default;

  bool has_value() const { return m_value != nullptr; }
  explicit operator bool() const { return has_value(); }
  const GroupParent& operator*() const { return *m_value; }
  const GroupParent* operator->() const { return m_value.get(); }

 private:
  std::unique_ptr<const GroupParent> m_value;
};

struct GroupItem {
  Frame frame;
  GroupTransform transform;
  std::shared_ptr<const Curve> clip;
  std::optional<Label> label;
  GroupParentSlot parent;

  explicit GroupItem(Frame frame) : frame(std::move(frame)) {}
};

// Whether introspection reads a tag, and whether tagged output (accessible export) reads it.
struct TagFlags {
  bool introspectable = true;
  bool tagging = true;
  friend bool operator==(const TagFlags&, const TagFlags&) = default;
};

// An introspection tag: an element's start, carrying the located element, or its end, carrying
// its location and the key its location was derived from. A tag whose introspectable flag is off
// is invisible to introspection.
//
// The record is shared and immutable: frames hold tags by the thousand, and out of line a tag
// keeps every frame item small; a copy is one count. An element's start and end made together
// share one counted block, and the end reads its location from the start's element: a pair is
// then 64 bytes with its count, where two shared records took 96.
struct Tag {
  enum class Kind : uint8_t { Start, End };
  // What both kinds begin with.
  struct Head {
    Kind kind = Kind::Start;
    TagFlags flags;
    // Whether the record shares its block with the other tag of its element.
    bool paired = false;
    // Bytes from the start of the counted block to this record.
    uint8_t offset = 0;
  };
  struct Start : Head {
    Content elem;
  };
  struct End : Head {
    Location location() const;
    u128 key() const { return u128{m_key_hi} << 64 | m_key_lo; }

   private:
    friend struct Tag;
    // Two words, not a 16-aligned u128, so that the record takes 24 bytes.
    uint64_t m_key_lo = 0;
    uint64_t m_key_hi = 0;
  };

  // The start of an empty element, for members filled in later.
  Tag();
  Tag(const Tag& other) : m_value(other.m_value) { retain(m_value); }
  Tag(Tag&& other) noexcept : m_value(other.m_value) { other.m_value = nullptr; }
  Tag& operator=(const Tag& other) {
    retain(other.m_value);
    release(m_value);
    m_value = other.m_value;
    return *this;
  }
  Tag& operator=(Tag&& other) noexcept {
    if (this == &other) return *this;
    release(m_value);
    m_value = other.m_value;
    other.m_value = nullptr;
    return *this;
  }
  ~Tag() { release(m_value); }

  // The start of an element, which must carry a location.
  static Tag start(Content elem, TagFlags flags = {});
  static Tag end(Location location, u128 key, TagFlags flags = {});
  // An element's start and end, in one record: `start(elem, flags)` and `end(its location, key,
  // flags)`.
  static std::pair<Tag, Tag> pair(Content elem, u128 key, TagFlags flags = {});

  Kind kind() const { return m_value->kind; }
  const Start* as_start() const { return kind() == Kind::Start ? static_cast<const Start*>(m_value) : nullptr; }
  const End* as_end() const { return kind() == Kind::End ? static_cast<const End*>(m_value) : nullptr; }
  const TagFlags& flags() const { return m_value->flags; }
  // The element's location; a start tag of an unlocated element is an internal error.
  Location location() const;
  // The kind, the element's hash or the end's location and key, then both flags.
  void hash(StableHasher& h) const;
  std::string debug() const;

 private:
  friend class FrameItem;
  explicit Tag(const Head* value) : m_value(value) {}
  // The count every record of a block shares, found from any of them.
  static RefCount& refs_of(const Head* value) {
    return *reinterpret_cast<RefCount*>(const_cast<char*>(reinterpret_cast<const char*>(value) - value->offset));
  }
  static void retain(const Head* value) {
    if (value != nullptr) refs_of(value).retain();
  }
  static void release(const Head* value) {
    if (value != nullptr && refs_of(value).release()) destroy(value);
  }
  static void destroy(const Head* value);

  const Head* m_value;
};

struct ImageItem {
  std::shared_ptr<const Image> image;
  Size size;
  uint64_t span = 0;
};

struct LinkItem {
  std::shared_ptr<const Destination> dest;
  Size size;
};

// One word: the address of a counted payload, with the kind in its three low bits. An entry of
// a frame (the most numerous record after glyphs) is then 24 bytes. A tag is its own handle (the
// word is the tag's, kind bits 0); the other payloads sit just after a count of their own, in one
// block. A copy shares the payload; a group is copied before a change while it is shared.
class FrameItem {
 public:
  enum class Kind : uint8_t { Group, Text, Shape, Image, Link, Tag };

  // An empty group, which is also what a moved-from item holds.
  FrameItem() : m_bits(kEmpty) {}
  // Implicit, as the payloads are the items: `frame.push(pos, std::move(text))`.
  FrameItem(TextItem&& text);       // NOLINT
  FrameItem(const TextItem& text);  // NOLINT
  FrameItem(Shape&& shape);         // NOLINT
  FrameItem(const Shape& shape);    // NOLINT
  FrameItem(ImageItem image);       // NOLINT
  FrameItem(LinkItem link);         // NOLINT
  FrameItem(Tag tag) noexcept : m_tag(std::move(tag)) {}  // NOLINT
  // Out of line: the shared record's code is built once, not in every unit that reads frames.
  static FrameItem group(GroupItem g);

  FrameItem(const FrameItem& other) : m_bits(other.m_bits) { retain(m_bits); }
  FrameItem(FrameItem&& other) noexcept : m_bits(std::exchange(other.m_bits, kEmpty)) {}
  FrameItem& operator=(const FrameItem& other) {
    retain(other.m_bits);
    release(m_bits);
    m_bits = other.m_bits;
    return *this;
  }
  FrameItem& operator=(FrameItem&& other) noexcept {
    if (this == &other) return *this;
    release(m_bits);
    m_bits = std::exchange(other.m_bits, kEmpty);
    return *this;
  }
  ~FrameItem() { release(m_bits); }

  Kind kind() const { return low(m_bits) == 0 ? Kind::Tag : static_cast<Kind>(low(m_bits) - 1); }
  // The payload of that kind, or null for an item of another kind (and for an empty group).
  const GroupItem* as_group() const { return payload_if<GroupItem>(Kind::Group); }
  const TextItem* as_text() const { return payload_if<TextItem>(Kind::Text); }
  const Shape* as_shape() const { return payload_if<Shape>(Kind::Shape); }
  const ImageItem* as_image() const { return payload_if<ImageItem>(Kind::Image); }
  const LinkItem* as_link() const { return payload_if<LinkItem>(Kind::Link); }
  const Tag* as_tag() const { return low(m_bits) == 0 ? &m_tag : nullptr; }
  // The group to change, copied first when another item shares it; the item must be a group.
  GroupItem& group_mut();

  // Calls `f` with the payload, by its kind: a `const GroupItem&`, `const TextItem&`, `const
  // Shape&`, `const ImageItem&`, `const LinkItem&` or `const Tag&`; not for an empty group.
  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (kind()) {
      case Kind::Group: return f(*as_group());
      case Kind::Text: return f(*as_text());
      case Kind::Shape: return f(*as_shape());
      case Kind::Image: return f(*as_image());
      case Kind::Link: return f(*as_link());
      case Kind::Tag: break;
    }
    return f(m_tag);
  }

  std::string debug() const;

 private:
  friend class Frame;
  static constexpr uintptr_t kKindBits = 7;
  static constexpr uintptr_t kEmpty = 1;  // a group without a payload

  static uintptr_t low(uintptr_t bits) { return bits & kKindBits; }
  static uintptr_t bits_of(Kind kind) { return kind == Kind::Tag ? 0 : static_cast<uintptr_t>(kind) + 1; }
  template <class T>
  const T* payload_if(Kind kind) const {
    return low(m_bits) == bits_of(kind) ? reinterpret_cast<const T*>(m_bits & ~kKindBits) : nullptr;
  }
  // The count in front of a payload that is not a tag.
  static RefCount& refs_before(uintptr_t bits) { return *reinterpret_cast<RefCount*>((bits & ~kKindBits) - 8); }
  static RefCount* refs_of(uintptr_t bits) {
    if (bits == 0) return nullptr;  // a moved-from tag
    if (low(bits) == 0) return &Tag::refs_of(reinterpret_cast<const Tag::Head*>(bits));
    return (bits & ~kKindBits) != 0 ? &refs_before(bits) : nullptr;
  }
  static void retain(uintptr_t bits) {
    if (RefCount* refs = refs_of(bits)) refs->retain();
  }
  static void release(uintptr_t bits) {
    if (RefCount* refs = refs_of(bits); refs != nullptr && refs->release()) destroy(bits);
  }
  // Frees the payload whose last count was just released.
  static void destroy(uintptr_t bits);
  // Whether no other item shares the payload.
  bool is_unique() const {
    RefCount* refs = refs_of(m_bits);
    return refs != nullptr && refs->is_unique();
  }

  union {
    uintptr_t m_bits;
    Tag m_tag;
  };
};

// One heap block: this header, then `cap` entries, of which the first `size` are built. Only
// frame.cpp makes and changes them.
struct FrameItems {
  HashLock hash;
  RefCount refs;
  // The kinds of element that start in the list or in a group within it, each kind a bit picked
  // by its vtable's address, with `kStartsKnown` set while the set is known (0: not known). Kept
  // up by the pushes that build a list; any other change clears it, and the next question fills
  // it again, from any thread, like the hash.
  static constexpr uint64_t kStartsKnown = uint64_t{1} << 63;
  mutable std::atomic<uint64_t> starts{kStartsKnown};
  uint32_t size = 0;
  uint32_t cap = 0;
  // Where the entries start: right behind the fields, in what would be the header's padding, so
  // that a line's five entries take a block of 160 bytes and not 192.
  alignas(FrameEntry) unsigned char tail[];

  FrameEntry* entries() { return reinterpret_cast<FrameEntry*>(tail); }
  const FrameEntry* entries() const { return reinterpret_cast<const FrameEntry*>(tail); }
  std::span<const FrameEntry> list() const { return {entries(), size}; }
  std::span<FrameEntry> list() { return {entries(), size}; }
};

inline void Frame::retain(FrameItems* items) {
  if (items != nullptr) items->refs.retain();
}

inline void Frame::release(FrameItems* items) {
  if (items != nullptr && items->refs.release()) destroy(items);
}

// The frame's stream for memoisation keys: size, optional baseline, the list's cached hash, kind.
template <class H>
void hash_frame(H& h, const Frame& frame);

}  // namespace runel
