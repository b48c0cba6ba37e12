// Building the resolved SVG tree from bytes, with the call-backs that answer fonts and linked
// images. Runs on the calling thread; the call-backs are made during the parse.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/load_error.h"
#include "runel/library/part_slot.h"
#include "runel/library/text/font/font_variant.h"
#include "runel/library/visualize/raster_format.h"
#include "runel/library/visualize/svg_tree.h"
#include "runel/utils/result.h"

namespace runel::svg {

// The nine named widths, narrowest first.
enum class Stretch : uint8_t {
  UltraCondensed, ExtraCondensed, Condensed, SemiCondensed, Normal, SemiExpanded, Expanded, ExtraExpanded, UltraExpanded
};

// The named width a face's width in thousandths of normal counts as: the nearest, a tie going to
// the wider.
Stretch nearest_stretch(uint16_t thousandths);

struct FontQuery {
  std::vector<std::string> families;  // as written, generic names included
  FontStyle style = FontStyle::Normal;
  uint16_t weight = 400;
  Stretch stretch = Stretch::Normal;
};

// A face the loader added; `font` shares its bytes with the world's.
struct Face {
  Font font;
  std::string family;
  FontStyle style = FontStyle::Normal;
  uint16_t weight = 400;
  Stretch stretch = Stretch::Normal;
  bool monospaced = false;
};

using FaceId = uint32_t;

struct LinkedImage {
  ExchangeFormat format;
  Bytes data;
};

struct Options {
  // Empty: no family of its own.
  std::string default_family;
  std::function<std::optional<FaceId>(const FontQuery&)> select;
  std::function<std::optional<FaceId>(char32_t, std::span<const FaceId>)> fallback;
  // A reference that is no data URL; nothing: the image is left out.
  std::function<std::optional<LinkedImage>(std::string_view)> resolve;
  // The faces the call-backs hand out, by id.
  std::vector<Face>* faces = nullptr;
};

// The parser's defaults: no resolver for paths, no faces.
Options base_options();

struct ParseError {
  enum class Kind : uint8_t { NotUtf8, MalformedGzip, ElementsLimit, InvalidSize, Xml };
  Kind kind = Kind::Xml;
  XmlError xml;
};

inline constexpr size_t kNodeLimit = 1'000'000;
// Our bound on inflated data, reported as too many elements.
inline constexpr size_t kInflateLimit = size_t{256} << 20;

Result<Tree, ParseError> parse(std::span<const uint8_t> data, const Options& options);

// The reader behind `parse` is the part runel-svg-reader (runel-formats' XML reader, zlib for
// gzip data, HarfBuzz for the text), which fills the slot as its program starts.
using Reader = Result<Tree, ParseError> (*)(std::span<const uint8_t> data, const Options& options);
extern PartSlot<Reader> reader;

}  // namespace runel::svg
