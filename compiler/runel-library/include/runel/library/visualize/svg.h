// SvgImage: a decoded SVG image, the source bytes with the resolved tree, the size in SVG units
// and the hash of the fonts its text used.
//
// A cheap handle onto one shared, immutable record; copies share it. Made by `with_fonts_images`,
// which hands equal inputs the same record while the world answers the load's calls the same way.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "runel/library/foundations/bytes.h"
#include "runel/library/load_error.h"
#include "runel/syntax/file_id.h"
#include "runel/utils/hash.h"
#include "runel/utils/result.h"

namespace runel {

class World;
namespace svg {
struct Tree;
}

class SvgImage {
 public:
  // Loads `data` (plain or gzip) with text in the first face of `families` (lower-cased names)
  // that the book supplies when the document's own families give none; linked raster files are
  // read beside `file`, none without one.
  static Result<SvgImage, LoadError> with_fonts_images(const Bytes& data, const World& world,
                                                       std::span<const std::string> families,
                                                       std::optional<FileId> file);

  const Bytes& data() const;
  double width() const;
  double height() const;
  u128 font_hash() const;
  const svg::Tree& tree() const;

  // The source's hash, then the font hash.
  void hash(StableHasher& h) const;
  bool ptr_eq(const SvgImage& other) const { return m_repr == other.m_repr; }

  struct Repr;
  explicit SvgImage(std::shared_ptr<const Repr> repr) : m_repr(std::move(repr)) {}

 private:
  std::shared_ptr<const Repr> m_repr;
};

}  // namespace runel
