// FontBook and FontInfo: the catalogue of the faces a world offers, and the description of one face.
//
// A FontInfo is a plain value (family, variant, flags, variation axes, covered code points) read
// once from a face; it copies like its vectors, and its copies share the code points, which are
// read on first use. A FontBook owns its infos and is built once, then
// only read: any number of threads may select from it at once. Indices never change after a push.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/text/font/font_variant.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/utils/hash_lock.h"

struct hb_face_t;

namespace runel {

// What a face is, beyond its variant.
struct FontFlags {
  uint32_t bits = 0;

  static constexpr uint32_t kMonospace = 1;  // post declares fixed pitch
  static constexpr uint32_t kSerif = 2;      // PANOSE says Latin text with serifs
  static constexpr uint32_t kMath = 4;       // has a MATH table
  static constexpr uint32_t kVariable = 8;   // has an fvar table

  bool has(uint32_t flag) const { return (bits & flag) != 0; }
  friend bool operator==(const FontFlags&, const FontFlags&) = default;
};

// One variation axis of a face; minimum <= default_ <= maximum.
struct FontAxis {
  FontTag tag;
  float minimum = 0;
  float maximum = 0;
  float default_ = 0;

  friend bool operator==(const FontAxis&, const FontAxis&) = default;
};

// The code points a face maps, run-length encoded from code point 0: a gap of uncovered code
// points, a run of covered ones, a gap, a run, and so on.
//
// One read from a face waits for the first question: most faces of a book are never asked, and
// reading a cmap was most of building one. Copies share that reading, which runs once whichever
// threads ask; the face's bytes stay held until then.
class Coverage {
 public:
  Coverage() = default;
  // Any order, repeats allowed.
  static Coverage from_vec(std::vector<uint32_t> codepoints);
  // The code points face `index` of `data` maps, read on first use; `face` is that face parsed.
  static Coverage of_face(hb_face_t* face, Bytes data, uint32_t index);

  bool contains(uint32_t c) const;
  const std::vector<uint32_t>& runs() const { return read().runs; }
  // The runs, or what decides them while unread (the face's cmap and glyph count), so that hashing
  // a book reads no face.
  void hash(StableHasher& h) const;

  friend bool operator==(const Coverage& a, const Coverage& b) { return a.runs() == b.runs(); }

 private:
  struct Runs {
    std::vector<uint32_t> runs;
    // One past the last covered code point: a fallback search asks every face, most of which end
    // far below the character, and this spares them the walk.
    uint64_t end = 0;
  };
  struct Pending;

  const Runs& read() const;

  Runs m_runs;
  std::shared_ptr<Pending> m_pending;  // set when the runs come from a face
};

struct FontInfo {
  std::string family;
  std::vector<FontAxis> axes;
  Coverage coverage;
  FontFlags flags;
  FontVariant variant;

  // Parses face `index` of `data` and describes it; absent when it does not parse or has no family.
  static std::optional<FontInfo> new_(const Bytes& data, uint32_t index);
  // Describes face `index` of `data`, parsed as `face`; absent without a family name (and no known
  // override).
  static std::optional<FontInfo> from_ttf(hb_face_t* face, const Bytes& data, uint32_t index);

  // The axis with this tag, the last one when the face repeats it.
  const FontAxis* axis(std::string_view tag) const;

  friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

// A name-table family cleaned of trailing style words: "Roboto Condensed Bold" gives "Roboto".
std::string typographic_family(std::string_view family);

// One family of a book: the name as its first face writes it, and its faces in the book's order.
// Borrows from the book, which must outlive it.
struct FontBookFamily {
  std::string_view name;
  std::vector<const FontInfo*> infos;
};

class FontBook {
 public:
  FontBook();
  FontBook(const FontBook&);
  FontBook(FontBook&&) noexcept;
  FontBook& operator=(const FontBook&);
  FontBook& operator=(FontBook&&) noexcept;
  ~FontBook();

  // The number of faces listed; the indices of `World::font` count them.
  size_t len() const { return m_infos.size(); }
  // Adds a face; its index is the number of faces before.
  void push(FontInfo info);

  const FontInfo* info(size_t index) const { return index < m_infos.size() ? &m_infos[index] : nullptr; }
  // The faces of a family, given in lower case; empty for an unknown one.
  std::span<const size_t> family(std::string_view lower_name) const;
  // Every family, ascending by lower-cased name.
  std::vector<FontBookFamily> families() const;

  // The family's face closest to the variant.
  std::optional<size_t> select(std::string_view lower_name, FontVariant variant) const;
  // The best face covering the first visible character of `text`, resembling `like` when given.
  std::optional<size_t> select_fallback(const FontInfo* like, FontVariant variant, std::string_view text) const;

  friend bool operator==(const FontBook& a, const FontBook& b) { return a.m_infos == b.m_infos; }

  // Over every face's description; computed once, forgotten by `push`.
  u128 hash128() const;

 private:
  HashLock m_hash;
  std::vector<FontInfo> m_infos;
  std::map<std::string, std::vector<size_t>, std::less<>> m_families;
  // The word segments of each info's family, for the fallback's resemblance.
  std::vector<std::vector<std::string>> m_words;
};

}  // namespace runel
