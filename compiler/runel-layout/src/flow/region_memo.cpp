// Page regions memoised across compiles. An edit leaves the pages before it as they were, and the
// pages after it too once the flow starts a page where it started before, whichever page of the
// flow it has become: such a region starts from a remainder that hashes as before, under the same
// configuration and regions, and reads children that hash as before, so it answers its frame and
// the remainder it left without laying out its blocks again.
//
// The children are a tracked input of the entry: how many it read from the remainder's front and
// whether it found none left, with their hash. The remainder it left points into the flow (pending
// tags, the broken block, queued floats), so the entry keeps those as positions: in the remainder
// it started from, or among the children it read.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "../chain_digests.h"
#include "flow_parts.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/memo/cache.h"
#include "runel/parallel/parallel.h"
#include "runel/utils/shrink.h"

namespace runel::flow {

namespace region_memo {

// What a replay answers for children it cannot vouch for, and what a record holds when its children
// never can be: the two never meet, so such an entry is never valid again.
constexpr u128 kUnmatched = 1;
constexpr u128 kNever = 0;

void write_abs(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }
void write_f64(StableHasher& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }
void write_rel(StableHasher& h, Rel<Abs> rel) {
  write_f64(h, rel.rel.get());
  write_abs(h, rel.abs);
}
void write_align(StableHasher& h, Axes<AxisAlignment> align) {
  h.write_u8(static_cast<uint8_t>(align.x));
  h.write_u8(static_cast<uint8_t>(align.y));
}

// A block or placed element is known by its locator's local part only while the locator hangs off
// the region's link; a float without a location is known by its record's address, which a later
// flow does not share. False for those.
bool hash_block(StableHasher& h, const FlowBlock& block, const LocatorLink* link, ChainDigests& chains) {
  if (block.locator.outer() != link) return false;
  h.write_u8(block.fr ? 1 : 0);
  if (block.fr) write_f64(h, block.fr->get());
  h.write_u128(block.locator.local());
  h.write_u128(content_digest(*block.elem));
  h.write_u128(chains.of(block.styles));
  write_align(h, block.align);
  h.write_u8(block.sticky ? 1 : 0);
  h.write_u8(block.alone ? 1 : 0);
  return true;
}

bool hash_placed(StableHasher& h, const FlowPlaced& placed, const LocatorLink* link, ChainDigests& chains) {
  if (placed.locator.outer() != link || !placed.elem->header().location) return false;
  h.write_u8(static_cast<uint8_t>(placed.align_x));
  h.write_u8(!placed.align_y ? 0 : !*placed.align_y ? 1 : 2 + static_cast<uint8_t>(**placed.align_y));
  h.write_u8(static_cast<uint8_t>(placed.scope));
  h.write_u8(placed.float_ ? 1 : 0);
  write_abs(h, placed.clearance);
  write_rel(h, placed.delta.x);
  write_rel(h, placed.delta.y);
  h.write_u128(content_digest(*placed.elem));
  h.write_u128(chains.of(placed.styles));
  h.write_u128(placed.locator.local());
  return true;
}

// Words put in batches of 64 and handed on whole to the list's `take(words, count)`: a region's
// children are worded on every replay, and a call per word costs as much again as the word.
template <class List>
class Batched {
 public:
  Batched() = default;
  Batched(const Batched&) = delete;
  Batched& operator=(const Batched&) = delete;

  void put(uint64_t word) {
    if (m_count == kBatch) flush();
    m_words[m_count++] = word;
  }
  void put_abs(Abs v) { put(std::bit_cast<uint64_t>(v.to_raw())); }
  // A batch makes its own room.
  void room(size_t) {}
  void flush() {
    static_cast<List*>(this)->take(m_words, m_count);
    m_count = 0;
  }

 protected:
  ~Batched() = default;
  size_t pending() const { return m_count; }

 private:
  static constexpr size_t kBatch = 64;
  uint64_t m_words[kBatch];
  size_t m_count = 0;
};

// Words for a hasher.
class Words : public Batched<Words> {
 public:
  explicit Words(StableHasher& h) : m_h(h) {}
  ~Words() { flush(); }
  // The hasher itself, for what hashes on its own: the words so far go first.
  StableHasher& hasher() {
    flush();
    return m_h;
  }

 private:
  friend class Batched<Words>;
  void take(const uint64_t* words, size_t count) { m_h.write(words, count * sizeof(uint64_t)); }

  StableHasher& m_h;
};

// The same words kept in a list, for a record that compares them on replay instead of hashing.
class WordList : public Batched<WordList> {
 public:
  explicit WordList(std::vector<uint64_t>& out) : m_out(out) {}
  ~WordList() { flush(); }
  bool differs() const { return false; }
  // The words so far, and dropping those past `size`.
  size_t size() const { return m_out.size() + pending(); }
  void truncate(size_t size) {
    flush();
    m_out.resize(size);
  }

 private:
  friend class Batched<WordList>;
  void take(const uint64_t* words, size_t count) { m_out.insert(m_out.end(), words, words + count); }

  std::vector<uint64_t>& m_out;
};

// The same words compared with a kept list.
class WordCompare : public Batched<WordCompare> {
 public:
  explicit WordCompare(std::span<const uint64_t> kept) : m_kept(kept) {}
  // Whether a full batch differed; `same` tells for the rest.
  bool differs() const { return m_differs; }
  bool same() {
    flush();
    return !m_differs && m_at == m_kept.size();
  }

 private:
  friend class Batched<WordCompare>;
  void take(const uint64_t* words, size_t count) {
    if (m_differs) return;
    m_differs = m_kept.size() - m_at < count || std::memcmp(m_kept.data() + m_at, words, count * sizeof(uint64_t)) != 0;
    m_at += count;
  }

  std::span<const uint64_t> m_kept;
  size_t m_at = 0;
  bool m_differs = false;
};

// The same words written straight into a part's allocation, with room made ahead for each child:
// the flow's words touch every child of the flow three times an edit, and a batch's count, which
// a word can alias, is loaded and stored again for every word.
class WordWriter {
 public:
  WordWriter(FlowWords::Part& part, size_t capacity) : m_part(part) {
    part.words = std::make_unique_for_overwrite<uint64_t[]>(capacity);
    m_base = m_at = part.words.get();
    m_end = m_at + capacity;
  }
  ~WordWriter() { m_part.word_count = size(); }
  WordWriter(const WordWriter&) = delete;
  WordWriter& operator=(const WordWriter&) = delete;

  // More than any child puts beside a content's words, which `put_content` makes room for.
  static constexpr size_t kRoom = 16;

  void room(size_t count) {
    if (reinterpret_cast<uintptr_t>(m_end) - reinterpret_cast<uintptr_t>(m_at) < count * sizeof(uint64_t)) [[unlikely]] {
      grow(count);
    }
  }
  void put(uint64_t word) { *m_at++ = word; }
  void put_abs(Abs v) { put(std::bit_cast<uint64_t>(v.to_raw())); }
  // Words made before, after `room` for them.
  void put_words(std::span<const uint64_t> words) {
    if (!words.empty()) std::memcpy(m_at, words.data(), words.size() * sizeof(uint64_t));
    m_at += words.size();
  }
  size_t size() const { return static_cast<size_t>(m_at - m_base); }
  void truncate(size_t size) { m_at = m_base + size; }
  // Moves the words into an allocation of their count, the room left given back.
  void fit() {
    if (m_at != m_end) reallocate(size());
  }

 private:
  // The writer's pointers, which the slow paths take and give back by value: a writer whose
  // address no call sees keeps them in registers across the calls its words make.
  struct Span {
    uint64_t* base;
    uint64_t* at;
    uint64_t* end;
  };

  void grow(size_t count) {
    reallocate(std::max(2 * static_cast<size_t>(m_end - m_base), size() + count));
  }
  void reallocate(size_t capacity) {
    const Span moved = moved_into(m_part, Span{m_base, m_at, m_end}, capacity);
    m_base = moved.base;
    m_at = moved.at;
    m_end = moved.end;
  }
  // Moves the words written so far into an allocation of `capacity` words.
  [[gnu::noinline]] static Span moved_into(FlowWords::Part& part, Span words, size_t capacity) {
    const auto used = static_cast<size_t>(words.at - words.base);
    auto moved = std::make_unique_for_overwrite<uint64_t[]>(capacity);
    if (used > 0) std::memcpy(moved.get(), words.base, used * sizeof(uint64_t));
    part.words = std::move(moved);
    uint64_t* const base = part.words.get();
    return Span{base, base + used, base + capacity};
  }

  FlowWords::Part& m_part;
  uint64_t* m_base;
  uint64_t* m_at;
  uint64_t* m_end;
};

// What Content::hash writes, as words of the batch: a flow holds thousands of tags, each hashed
// on every replay of its region.
template <class W>
[[gnu::always_inline]] inline void put_content(W& words, const Content& content) {
  const ContentHeader& header = content.header();
  std::span<const uint64_t> high = header.lifecycle.high().words();
  words.room(high.size() + WordWriter::kRoom);
  words.put(reinterpret_cast<uintptr_t>(&content.vtable()));
  words.put((header.label ? 1 : 0) | (header.location ? 2 : 0) | static_cast<uint64_t>(high.size()) << 8);
  if (header.label) words.put(header.label->name().raw());
  if (header.location) {
    words.put(static_cast<uint64_t>(header.location->raw()));
    words.put(static_cast<uint64_t>(header.location->raw() >> 64));
  }
  words.put(header.lifecycle.low());
  for (uint64_t word : high) words.put(word);
  // The cached hash read here: the call costs as much as the rest of the content's words.
  u128 fields = header.hash.load();
  if (fields == 0) [[unlikely]] fields = content.elem_hash();
  words.put(static_cast<uint64_t>(fields));
  words.put(static_cast<uint64_t>(fields >> 64));
  words.put(content.span().raw());
}

// What Tag::hash writes, as words of the batch; `head` is the child's word, which takes the
// tag's kind and flags in its third byte.
template <class W>
[[gnu::always_inline]] inline void put_tag(W& words, uint64_t head, const Tag& tag) {
  const TagFlags& flags = tag.flags();
  const uint64_t bits = static_cast<uint64_t>(tag.kind()) | (flags.introspectable ? 2 : 0) | (flags.tagging ? 4 : 0);
  words.put(head | bits << 16);
  if (const Tag::Start* start = tag.as_start()) {
    put_content(words, start->elem);
    return;
  }
  const Tag::End* end = tag.as_end();
  const u128 location = end->location().raw();
  const u128 key = end->key();
  words.put(static_cast<uint64_t>(location));
  words.put(static_cast<uint64_t>(location >> 64));
  words.put(static_cast<uint64_t>(key));
  words.put(static_cast<uint64_t>(key >> 64));
}

// A block as `hash_block` knows it, as words of the batch. Inline like the other children's words
// (which `hash_child` is made to be too): a writer passed to a call would live in memory.
template <class W>
[[gnu::always_inline]] inline bool put_block(W& words, uint64_t head, const FlowBlock& block, const LocatorLink* link, ChainDigests& chains) {
  if (block.locator.outer() != link) return false;
  words.put(head | (block.fr ? 1 : 0) << 16 | static_cast<uint64_t>(block.align.x) << 24 |
            static_cast<uint64_t>(block.align.y) << 32 | (block.sticky ? 1ULL : 0) << 40 | (block.alone ? 1ULL : 0) << 48);
  if (block.fr) words.put(std::bit_cast<uint64_t>(block.fr->get()));
  const u128 local = block.locator.local();
  words.put(static_cast<uint64_t>(local));
  words.put(static_cast<uint64_t>(local >> 64));
  put_content(words, *block.elem);
  // The block's own link goes in as its entries, the rest of its chain as a digest: a block mostly
  // stands on a link of its own, which a digest would hash and file for this one lookup.
  std::span<const HashedStyle> own = block.styles.head();
  const StyleChain* tail = block.styles.tail();
  words.room(2 * own.size() + WordWriter::kRoom);
  words.put(own.size());
  for (const HashedStyle& entry : own) {
    const u128 hash = entry.hash128();
    words.put(static_cast<uint64_t>(hash));
    words.put(static_cast<uint64_t>(hash >> 64));
  }
  const u128 outer = tail != nullptr ? chains.of(*tail) : 0;
  words.put(tail != nullptr ? 1 : 0);
  words.put(static_cast<uint64_t>(outer));
  words.put(static_cast<uint64_t>(outer >> 64));
  return true;
}

// Each child starts with one word: its kind, its data byte, and above them what fits of its own.
// A placed child hashes on its own, so only a hasher takes it.
template <class W>
[[gnu::always_inline]] inline bool hash_child(W& words, const FlowChild& child, const LocatorLink* link,
                                              ChainDigests& chains) {
  const uint64_t head = static_cast<uint64_t>(child.kind) | static_cast<uint64_t>(child.data) << 8;
  switch (child.kind) {
    case FlowChild::Kind::Tag: put_tag(words, head, *child.tag); return true;
    case FlowChild::Kind::RelSpacing:
      words.put(head);
      words.put(std::bit_cast<uint64_t>(child.rel.rel.get()));
      words.put_abs(child.rel.abs);
      return true;
    case FlowChild::Kind::FrSpacing:
      words.put(head);
      words.put(std::bit_cast<uint64_t>(child.fr.get()));
      return true;
    case FlowChild::Kind::Line: {
      const FlowLine& line = *child.line;
      std::optional<Abs> baseline = line.frame.baseline();
      words.put(head | static_cast<uint64_t>(line.frame.kind()) << 16 | static_cast<uint64_t>(line.align.x) << 24 |
                static_cast<uint64_t>(line.align.y) << 32 | (baseline ? 1ULL : 0) << 40);
      words.put_abs(line.frame.width());
      words.put_abs(line.frame.height());
      if (baseline) words.put_abs(*baseline);
      u128 items = line.frame.items_hash();
      words.put(static_cast<uint64_t>(items));
      words.put(static_cast<uint64_t>(items >> 64));
      words.put_abs(line.need);
      return true;
    }
    case FlowChild::Kind::Block:
    case FlowChild::Kind::BreakableBlock: return put_block(words, head, *child.block, link, chains);
    case FlowChild::Kind::Placed:
      if constexpr (std::is_same_v<W, Words>) {
        words.put(head);
        return hash_placed(words.hasher(), *child.placed, link, chains);
      } else {
        return false;
      }
    case FlowChild::Kind::Flush:
    case FlowChild::Kind::ColumnBreak: words.put(head); return true;
  }
  return false;
}

std::optional<u128> hash_children(std::span<const FlowChild> children, const LocatorLink* link,
                                  ChainDigests& chains) {
  StableHasher h;
  {
    Words words(h);
    words.put(children.size());
    for (const FlowChild& child : children) {
      if (!hash_child(words, child, link, chains)) return std::nullopt;
    }
  }
  return h.finish128();
}

// The children's words, when they can all be told as words alone.
std::optional<std::vector<uint64_t>> children_words(std::span<const FlowChild> children, const LocatorLink* link,
                                                    ChainDigests& chains) {
  std::vector<uint64_t> out;
  {
    WordList words(out);
    words.put(children.size());
    for (const FlowChild& child : children) {
      if (!hash_child(words, child, link, chains)) return std::nullopt;
    }
  }
  shrink_exact(out);
  return out;
}

bool same_words(std::span<const FlowChild> children, const LocatorLink* link, ChainDigests& chains,
                std::span<const uint64_t> kept) {
  WordCompare words(kept);
  words.put(children.size());
  for (const FlowChild& child : children) {
    if (!hash_child(words, child, link, chains) || words.differs()) return false;
  }
  return words.same();
}

// The flow's words of some consecutive children: pieces of its parts' words, in order.
class MadeWords {
 public:
  MadeWords(const FlowWords& made, size_t first_part, size_t front, size_t end)
      : m_made(made), m_first_part(first_part), m_front(front), m_end(end) {}

  size_t size() const {
    size_t total = 0;
    each([&](std::span<const uint64_t> piece) { total += piece.size(); });
    return total;
  }
  // Calls `f` with each piece, in order.
  template <class F>
  void each(F&& f) const {
    for (size_t p = m_first_part; p < m_made.parts.size(); p++) {
      const FlowWords::Part& part = m_made.parts[p];
      const size_t count = part.child_count;
      if (part.first >= m_end) break;
      const size_t from = std::max(m_front, part.first) - part.first;
      const size_t to = std::min(m_end, part.first + count) - part.first;
      const size_t begin = from == count ? part.word_count : part.child_starts[from];
      const size_t stop = to == count ? part.word_count : part.child_starts[to];
      if (stop > begin) f(part.all_words().subspan(begin, stop - begin));
    }
  }

 private:
  const FlowWords& m_made;
  size_t m_first_part;
  size_t m_front;
  size_t m_end;
};

// The flow's words of `read`, when they were made for `link` and tell every child of it.
std::optional<MadeWords> made_words(const FlowWords* made, std::span<const FlowChild> read, const LocatorLink* link) {
  if (made == nullptr || made->link != link) return std::nullopt;
  const auto at = reinterpret_cast<uintptr_t>(read.data());
  const auto first = reinterpret_cast<uintptr_t>(made->children);
  if (at < first || at + read.size() * sizeof(FlowChild) > first + made->count * sizeof(FlowChild)) return std::nullopt;
  const size_t front = (at - first) / sizeof(FlowChild);
  const size_t end = front + read.size();
  // The last part starting at or before the front.
  auto after = std::upper_bound(made->parts.begin(), made->parts.end(), front,
                                [](size_t index, const FlowWords::Part& part) { return index < part.first; });
  if (after == made->parts.begin()) return std::nullopt;
  const auto first_part = static_cast<size_t>(after - made->parts.begin()) - 1;
  for (size_t p = first_part; p < made->parts.size() && made->parts[p].first < end; p++) {
    const std::vector<uint32_t>& unworded = made->parts[p].unworded;
    auto found = std::lower_bound(unworded.begin(), unworded.end(), front);
    if (found != unworded.end() && *found < end) return std::nullopt;
  }
  return MadeWords(*made, first_part, front, end);
}

// `hash_children`, from the flow's words where it has them.
std::optional<u128> hash_read(std::span<const FlowChild> read, const LocatorLink* link, ChainDigests& chains,
                              const FlowWords* made) {
  std::optional<MadeWords> words = made_words(made, read, link);
  if (!words) return hash_children(read, link, chains);
  StableHasher h;
  const uint64_t count = read.size();
  h.write(&count, sizeof count);
  words->each([&](std::span<const uint64_t> piece) { h.write(piece.data(), piece.size() * sizeof(uint64_t)); });
  return h.finish128();
}

// `children_words`, from the flow's words where it has them.
std::optional<std::vector<uint64_t>> words_of_read(std::span<const FlowChild> read, const LocatorLink* link,
                                                   ChainDigests& chains, const FlowWords* made) {
  std::optional<MadeWords> words = made_words(made, read, link);
  if (!words) return children_words(read, link, chains);
  std::vector<uint64_t> out;
  out.reserve(words->size() + 1);
  out.push_back(read.size());
  words->each([&](std::span<const uint64_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  return out;
}

// `same_words`, against the flow's words where it has them.
bool same_read(std::span<const FlowChild> read, const LocatorLink* link, ChainDigests& chains,
               std::span<const uint64_t> kept, const FlowWords* made) {
  std::optional<MadeWords> words = made_words(made, read, link);
  if (!words) return same_words(read, link, chains, kept);
  if (kept.empty() || kept[0] != read.size()) return false;
  size_t at = 1;
  bool same = true;
  words->each([&](std::span<const uint64_t> piece) {
    same = same && kept.size() - at >= piece.size() &&
           std::memcmp(kept.data() + at, piece.data(), piece.size() * sizeof(uint64_t)) == 0;
    at += piece.size();
  });
  return same && at == kept.size();
}

// The words of the flow's children for regions whose locators hang off `link`, made in parts on
// the pool, each part with digests of its own. The parts stay apart: joining them held the flow's
// thread while it copied every word once more.
std::shared_ptr<FlowWords> make_flow_words(std::span<const FlowChild> flow, const LocatorLink* link) {
  constexpr size_t kPartChildren = 256;
  auto out = std::make_shared<FlowWords>();
  out->children = flow.data();
  out->count = flow.size();
  out->link = link;
  out->parts.resize(part_count(flow.size(), kPartChildren));
  in_parts(flow.size(), kPartChildren, [&](size_t p, size_t begin, size_t end) {
    FlowWords::Part& part = out->parts[p];
    part.first = begin;
    // Locals the calls below cannot touch, so that the loop keeps them in registers.
    const FlowChild* const children = flow.data();
    const LocatorLink* const own_link = link;
    const size_t count = end - begin;
    part.child_starts = std::make_unique_for_overwrite<uint32_t[]>(count);
    part.child_count = count;
    uint32_t* const starts = part.child_starts.get();
    ChainDigests chains;
    {
      // Room for eight words a child: most put five or six, and a part of many tags or blocks grows.
      WordWriter list(part, 8 * count + WordWriter::kRoom);
      for (size_t k = 0; k < count; k++) {
        list.room(WordWriter::kRoom);
        const size_t start = list.size();
        starts[k] = static_cast<uint32_t>(start);
        if (!hash_child(list, children[begin + k], own_link, chains)) [[unlikely]] {
          list.truncate(start);
          part.unworded.push_back(static_cast<uint32_t>(begin + k));
        }
      }
      // A one-shot compile holds the words as long as the flow's regions are laid out, and most
      // children put fewer than the room made for them: at 1,000 sections, 2.2 MB of the peak.
      // An editor's compiles make them anew three times an edit, where the copy would cost more.
      if (memo::drops_stale()) list.fit();
    }
  });
  // Offsets past 32 bits would not fit the starts: such a flow is worded region by region.
  for (const FlowWords::Part& part : out->parts) {
    if (part.word_count > UINT32_MAX) return nullptr;
  }
  return out;
}

bool plain_words(std::span<const FlowChild> children, std::vector<uint64_t>& words, std::vector<uint32_t>& starts) {
  ChainDigests chains;
  WordList list(words);
  starts.reserve(starts.size() + children.size());
  for (const FlowChild& child : children) {
    if (block_of(child) != nullptr || placed_of(child) != nullptr) return false;
    const size_t start = list.size();
    if (start > UINT32_MAX) return false;
    starts.push_back(static_cast<uint32_t>(start));
    if (!hash_child(list, child, nullptr, chains)) return false;
  }
  return true;
}

void word_part(FlowWords::Part& part, std::span<const FlowChild> children, const LocatorLink* link,
               std::span<const KeptWords> kept) {
  const size_t count = children.size();
  part.first = 0;
  part.child_starts = std::make_unique_for_overwrite<uint32_t[]>(count);
  part.child_count = count;
  uint32_t* const starts = part.child_starts.get();
  const FlowChild* const own = children.data();
  ChainDigests chains;
  WordWriter list(part, 8 * count + WordWriter::kRoom);
  size_t next = 0;
  for (size_t k = 0; k < count;) {
    if (next < kept.size() && kept[next].begin == k) [[likely]] {
      const KeptWords& run = kept[next++];
      list.room(run.words.size() + WordWriter::kRoom);
      const size_t at = list.size();
      const uint32_t from = run.starts.empty() ? 0 : run.starts.front();
      for (size_t j = 0; j < run.starts.size(); j++) starts[k + j] = static_cast<uint32_t>(at + (run.starts[j] - from));
      list.put_words(run.words);
      k += run.starts.size();
      continue;
    }
    list.room(WordWriter::kRoom);
    const size_t start = list.size();
    starts[k] = static_cast<uint32_t>(start);
    if (!hash_child(list, own[k], link, chains)) [[unlikely]] {
      list.truncate(start);
      part.unworded.push_back(static_cast<uint32_t>(k));
    }
    k++;
  }
}

// The children from the region's front to the flow's end, the link their locators hang off and
// the flow's chain digests.
struct Children {
  std::span<const FlowChild> children;
  const LocatorLink* link;
  ChainDigests* chains;
  const FlowWords* words = nullptr;
};

// How far a region read: `extent` children, and whether they were all there were. A record made
// in a compile that keeps its entries keeps the children's words too, with their hash as the
// answer: every later compile replays the region, and comparing the words costs a fraction of
// hashing them. Its call hash then names the answer, so that a lookup's shared first answer is
// never taken for the words of another entry.
struct ChildrenCall {
  size_t extent = 0;
  bool to_end = false;
  std::shared_ptr<const std::vector<uint64_t>> words;
  u128 answer = 0;

  u128 hash128() const {
    StableHasher h;
    h.write_u64(words ? 1 : 0);
    h.write_usize(extent);
    h.write_u8(to_end ? 1 : 0);
    if (words) h.write_u128(answer);
    return h.finish128();
  }
};

struct ChildrenTrack {
  using Call = ChildrenCall;
  using Base = Children;
  static u128 replay(const Children& base, const ChildrenCall& call) {
    size_t count = base.children.size();
    if (count < call.extent || (call.to_end && count != call.extent)) return kUnmatched;
    std::span<const FlowChild> read = base.children.first(call.extent);
    if (call.words) return same_read(read, base.link, *base.chains, *call.words, base.words) ? call.answer : kUnmatched;
    return hash_read(read, base.link, *base.chains, base.words).value_or(kUnmatched);
  }
};

// The region's locator, which only numbered lines read: an entry that read it holds while its local
// part is the same (the key has the link it hangs off).
struct RegionLocatorCall {
  u128 hash128() const { return 1; }
};

struct RegionLocatorTrack {
  using Call = RegionLocatorCall;
  using Base = Locator;
  static u128 replay(const Locator& locator, const RegionLocatorCall&) { return locator.local(); }
};

// A pointer of the remainder a region left: into the same list of the remainder it started from,
// or to the child read at `index` from the region's front.
struct Ref {
  bool before;
  size_t index;
};

struct Broken {
  Ref block;
  bool any_content;
  Abs full;
  Abs first;
  std::vector<Abs> backlog;
  size_t min_backlog_len;
};

struct Outcome {
  Frame frame;
  size_t extent = 0;
  size_t consumed = 0;
  std::vector<Ref> tags;
  size_t pending_footnotes = 0;
  std::optional<Broken> broken;
  std::vector<Ref> floats;
  SharedVec<Content> footnotes;
  std::optional<FootnoteRest> footnote_rest;
  // The locations handled here, after those the remainder had handled already.
  std::vector<Location> handled;
  // The remainder itself when one of its pointers has no position; its entry never holds again.
  std::optional<FlowRemainder> raw;
};

using RegionCache = EngineCache<Outcome, ChildrenTrack, RegionLocatorTrack>;

// Never destroyed: it stays registered for eviction until the process ends.
RegionCache& region_cache() {
  static auto* const cache = new RegionCache("layout_region");
  return *cache;
}

// The position of `target` in `before` (from `start`), else among the `read` children of `kind`
// whose pointer `get` gives; none when neither holds it.
template <class T, class List, class Get>
std::optional<Ref> position_of(const T* target, const List& before, size_t start, std::span<const FlowChild> read,
                               Get&& get) {
  for (size_t i = start; i < before.size(); i++) {
    if (before[i] == target) return Ref{true, i - start};
  }
  for (size_t i = 0; i < read.size(); i++) {
    if (get(read[i]) == target) return Ref{false, i};
  }
  return std::nullopt;
}

// The remainder `after` as positions against `before` and the `read` children; false when a
// pointer has none.
bool describe(const FlowRemainder& before, const FlowRemainder& after, std::span<const FlowChild> read,
              Outcome& out) {
  out.consumed = before.children.size() - after.children.size();
  for (const Tag* tag : after.tags) {
    std::optional<Ref> ref = position_of(tag, before.tags, 0, read, tag_of);
    if (!ref) return false;
    out.tags.push_back(*ref);
  }
  out.pending_footnotes = after.pending_footnotes;
  if (const std::optional<BrokenBlock>& broken = after.broken_block) {
    std::vector<const FlowBlock*> earlier;
    if (before.broken_block) earlier.push_back(before.broken_block->block);
    std::optional<Ref> ref = position_of(broken->block, earlier, 0, read, block_of);
    if (!ref) return false;
    out.broken = Broken{*ref, broken->any_content, broken->full, broken->first, broken->backlog,
                        broken->min_backlog_len};
  }
  for (size_t i = after.floats.start; i < after.floats.items.size(); i++) {
    std::optional<Ref> ref =
        position_of(after.floats.items[i], before.floats.items, before.floats.start, read, placed_of);
    if (!ref) return false;
    out.floats.push_back(*ref);
  }
  out.footnotes = after.footnotes;
  out.footnote_rest = after.footnote_rest;
  std::span<const Location> seen = after.handled.seen();
  out.handled.assign(seen.begin() + static_cast<std::ptrdiff_t>(before.handled.seen().size()), seen.end());
  return true;
}

// The remainder an outcome describes, against the remainder the region started from.
FlowRemainder rebuild(const FlowRemainder& before, const Outcome& out) {
  if (out.raw) return *out.raw;
  std::span<const FlowChild> children = before.children;
  FlowRemainder after;
  after.children = children.subspan(out.consumed);
  for (const Ref& ref : out.tags) after.tags.push(ref.before ? before.tags[ref.index] : children[ref.index].tag);
  after.pending_footnotes = out.pending_footnotes;
  if (out.broken) {
    const Broken& b = *out.broken;
    const FlowBlock* block = b.block.before ? before.broken_block->block : children[b.block.index].block;
    after.broken_block = BrokenBlock{block, b.any_content, b.full, b.first, b.backlog, b.min_backlog_len};
  }
  for (const Ref& ref : out.floats) {
    after.floats.push(ref.before ? before.floats.items[before.floats.start + ref.index] : children[ref.index].placed);
  }
  after.footnotes = out.footnotes;
  after.footnote_rest = out.footnote_rest;
  after.handled = before.handled;
  after.handled.extend(out.handled);
  return after;
}

}  // namespace region_memo

u128 flow_config_digest(const FlowConfig& config) {
  using namespace region_memo;
  StableHasher key;
  key.write_u8(static_cast<uint8_t>(config.level));
  key.write_u128(config.shared_digest ? *config.shared_digest : chain_digest(config.shared));
  key.write_usize(config.column_count);
  write_abs(key, config.column_width);
  write_abs(key, config.gutter);
  key.write_u8(static_cast<uint8_t>(config.dir.kind()));
  config.footnote.separator.hash(key);
  write_abs(key, config.footnote.clearance);
  write_abs(key, config.footnote.gap);
  key.write_u8(config.footnote.expand ? 1 : 0);
  key.write_u8(config.line_numbers ? 1 : 0);
  if (config.line_numbers) {
    key.write_u8(static_cast<uint8_t>(config.line_numbers->scope));
    write_abs(key, config.line_numbers->default_clearance);
  }
  return key.finish128();
}

void write_flow_config(StableHasher& key, const FlowConfig& config, const Regions& regions) {
  key.write_u128(config.digest ? *config.digest : flow_config_digest(config));
  hash_regions(key, regions);
}

namespace region_memo {

// How many children from the front a region's key takes in place of the region's locator.
constexpr size_t kFrontChildren = 4;

// The key of a region: everything it reads but the children. False when part of the remainder
// cannot be told by value.
bool write_key(StableHasher& key, const FlowRemainder& remainder, const FlowConfig& config, const Locator& locator,
               const Regions& regions, ChainDigests& chains, const FlowWords* made) {
  write_flow_config(key, config, regions);
  const LocatorLink* link = locator.outer();
  key.write_u8(link ? 1 : 0);
  if (link) link->resolve().hash(key);
  // The locator is a tracked input, as only numbered lines read it: elsewhere the region's place
  // among the flow's regions is no input, and a region that starts alike after a page came or went
  // before it finds its entry. Its first children stand in, so that the regions of a flow do not
  // gather under one key (a lookup would replay them all); they are read anyway, but for a region
  // read short.
  const size_t count = std::min(remainder.children.size(), kFrontChildren);
  const std::optional<u128> front = hash_read(remainder.children.first(count), link, chains, made);
  key.write_u8(front ? 1 : 0);
  key.write_u128(front ? *front : locator.local());
  key.write_length_prefix(remainder.tags.size());
  for (const Tag* tag : remainder.tags) tag->hash(key);
  key.write_usize(remainder.pending_footnotes);
  key.write_u8(remainder.broken_block ? 1 : 0);
  if (const std::optional<BrokenBlock>& broken = remainder.broken_block) {
    if (!hash_block(key, *broken->block, link, chains)) return false;
    key.write_u8(broken->any_content ? 1 : 0);
    write_abs(key, broken->full);
    write_abs(key, broken->first);
    key.write_length_prefix(broken->backlog.size());
    for (Abs height : broken->backlog) write_abs(key, height);
    key.write_usize(broken->min_backlog_len);
  }
  const FloatQueue& floats = remainder.floats;
  key.write_length_prefix(floats.items.size() - floats.start);
  for (size_t i = floats.start; i < floats.items.size(); i++) {
    if (!hash_placed(key, *floats.items[i], link, chains)) return false;
  }
  key.write_length_prefix(remainder.footnotes.size());
  for (const Content& note : remainder.footnotes) key.write_u128(content_digest(note));
  key.write_u8(remainder.footnote_rest ? 1 : 0);
  if (const std::optional<FootnoteRest>& rest = remainder.footnote_rest) {
    key.write_length_prefix(rest->frames.size());
    for (const Frame& frame : rest->frames) hash_frame(key, frame);
    key.write_usize(rest->next);
  }
  std::span<const Location> handled = remainder.handled.seen();
  key.write_length_prefix(handled.size());
  for (Location location : handled) key.write_u128(location.raw());
  return true;
}

// The children, the broken block and the queued floats that earlier regions laid out keep those
// layouts, whose dependencies those regions recorded: this region lays them out again (the memo
// caches answer), so that its own entry records them.
void forget_earlier_layouts(const FlowRemainder& remainder, const RegionHistory& history) {
  if (remainder.broken_block) remainder.broken_block->block->cache.reset();
  for (size_t i = remainder.floats.start; i < remainder.floats.items.size(); i++) {
    remainder.floats.items[i]->cache.reset();
  }
  if (history.read_end == nullptr) return;
  for (const FlowChild& child : remainder.children) {
    if (&child >= history.read_end) break;
    if (const FlowBlock* block = block_of(child)) block->cache.reset();
    if (const FlowPlaced* placed = placed_of(child)) placed->cache.reset();
  }
}

// A remainder carrying more than this many tags, floats and footnotes, or more handled locations, is
// composed without the memo: hashing it for every region would cost more than the memo saves.
constexpr size_t kMaxCarried = 256;
constexpr size_t kMaxHandled = 4096;

bool carries_little(const FlowRemainder& remainder) {
  size_t carried = remainder.tags.size() + (remainder.floats.items.size() - remainder.floats.start) +
                   remainder.footnotes.size();
  return carried <= kMaxCarried && remainder.handled.seen().size() <= kMaxHandled;
}

// An empty region reads nothing worth a key, and keying it would make its run depend on its
// locator for nothing.
bool nothing_left(const FlowRemainder& remainder) { return remainder.done() && remainder.tags.empty(); }

void note_reads(RegionHistory& history, const FlowChild* end) {
  if (end != nullptr && (history.read_end == nullptr || end > history.read_end)) history.read_end = end;
}

}  // namespace region_memo

SourceResult<Frame> compose_page_region(Engine& engine, FlowRemainder& remainder, const FlowConfig& config,
                                        const Locator& locator, const Regions& regions, RegionHistory& history) {
  using namespace region_memo;
  forget_earlier_layouts(remainder, history);
  if (!history.chains) history.chains = std::make_shared<ChainDigests>();
  ChainDigests& chains = *history.chains;
  if (!history.words && !history.flow.empty()) {
    history.words = make_flow_words(history.flow, locator.outer());
    history.flow = {};
  }
  const FlowWords* made = history.words.get();
  StableHasher key;
  if (nothing_left(remainder) || !carries_little(remainder) ||
      !write_key(key, remainder, config, locator, regions, chains, made)) {
    RegionReads reads;
    SourceResult<Frame> frame = compose_region(engine, remainder, config, locator, regions, &reads);
    note_reads(history, reads.end);
    history.misses_in_row = 0;
    return frame;
  }
  bool composed = false;
  const FlowRemainder before = remainder;
  const Children base{before.children, locator.outer(), &chains, made};
  SourceResult<Outcome> outcome = memoized(
      region_cache(), key, engine,
      [&](Engine& tracked, memo::Recorder<ChildrenCall>* recorder,
          memo::Recorder<RegionLocatorCall>* locator_recorder) -> SourceResult<Outcome> {
        composed = true;
        FlowRemainder work = before;
        RegionReads reads;
        SourceResult<Frame> frame = compose_region(tracked, work, config, locator, regions, &reads);
        size_t extent = reads.end == nullptr ? 0 : static_cast<size_t>(reads.end - before.children.data());
        std::span<const FlowChild> read = before.children.first(extent);
        Outcome out;
        bool described = frame.is_ok() && carries_little(work) && describe(before, work, read, out);
        // An error depends on the children read as much as a frame does.
        if (recorder != nullptr) {
          ChildrenCall call{extent, reads.saw_end, nullptr, 0};
          u128 answer = kNever;
          if (described || !frame.is_ok()) {
            std::optional<std::vector<uint64_t>> words;
            // A one-shot compile asks each entry again once at most.
            if (!memo::drops_stale()) words = words_of_read(read, base.link, chains, made);
            if (words) {
              StableHasher h;
              h.write(words->data(), words->size() * sizeof(uint64_t));
              answer = h.finish128();
              call.words = std::make_shared<const std::vector<uint64_t>>(std::move(*words));
              call.answer = answer;
            } else {
              answer = hash_read(read, base.link, chains, made).value_or(kNever);
            }
          }
          recorder->record(call, call.hash128(), answer);
        }
        if (reads.locator && locator_recorder != nullptr) {
          locator_recorder->record(RegionLocatorCall{}, RegionLocatorCall{}.hash128(), locator.local());
        }
        if (!frame.is_ok()) return Err(frame.release_error());
        if (!described) {
          out = Outcome();
          out.raw = std::move(work);
        }
        out.frame = frame.release_value();
        out.extent = extent;
        return out;
      },
      memo::Input<ChildrenTrack>{&base, nullptr}, memo::Input<RegionLocatorTrack>{&locator, nullptr});
  history.misses_in_row = composed ? history.misses_in_row + 1 : 0;
  if (!outcome.is_ok()) return Err(outcome.release_error());
  Outcome& out = outcome.value();
  remainder = rebuild(before, out);
  note_reads(history, before.children.data() + out.extent);
  return std::move(out.frame);
}

}  // namespace runel::flow
