// What the qpdf serialiser needs of a finished document, as plain values.
//
// qpdf 11.3's headers do not compile as C++20 with clang and libstdc++ 12 (JSON.hh destroys a
// vector of a type that is still incomplete, and clang instantiates the constexpr destructor at
// once), so the serialiser is compiled as C++17. This header is the whole of what it sees of the
// writer: it includes C++17 standard headers only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/pdf_writer/file_sink.h"
#include "runel/pdf_writer/node_storage.h"
#include "runel/pdf_writer/optional_text.h"

namespace runel::pdf_writer {

// The shortest decimal text of a number with at most four decimals ("0", "-1.5", "0.3333").
void write_number(std::string& out, float value);

// The text as UTF-16BE, for ToUnicode and ActualText.
std::string utf16be(std::string_view utf8);

// The items joined with ", ", for the information dictionary and XMP.
std::string join_items(const std::vector<std::string>& items);

namespace serial {

// The data Flate-compressed exactly as the serialiser compresses streams, or why zlib failed.
struct Compressed {
  std::string bytes;
  std::optional<std::string> failure;
};
Compressed compress(std::string_view data);
// A fast 128-bit hash of bytes (not the stable hasher): the deflate memo's key and the file identifier.
std::array<uint64_t, 2> fold_hash(std::string_view data);

// The spaces in the order of `ProcessColor::Space`.
enum class Space : uint8_t { Gray, Srgb, Cmyk };

struct Separation {
  bool all = false;
  std::string name;
  Space space = Space::Gray;
  std::array<uint8_t, 4> components{};
};

// An embedded font with its subset already made; metrics in thousandths of an em.
struct Font {
  // With its subset tag.
  std::string name;
  bool cff = false;
  // `file` is the bare CFF table, not an OpenType file.
  bool bare = false;
  bool italic = false;
  std::array<float, 4> bbox{};
  float ascent = 0;
  float descent = 0;
  float cap_height = 0;
  // Where the subset keeps it: every export of the same glyphs shares one.
  std::shared_ptr<const std::vector<uint8_t>> file;
  // fold_hash of `file`, when it was made with the subset.
  std::optional<std::array<uint64_t, 2>> file_hash;
  // `file` is Flate-compressed already.
  bool deflated = false;
  // Glyph ids ascending, with their advances.
  std::vector<std::pair<uint32_t, float>> advances;
  std::string to_unicode;
};

// An image object, with its soft mask when it has one.
struct ImageObject {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t components = 3;
  uint8_t bits = 8;
  // `data` is a JPEG file; else Flate-compressed samples.
  bool jpeg = false;
  bool inverted = false;
  bool interpolate = false;
  std::shared_ptr<const std::string> data;
  std::shared_ptr<const std::string> alpha;
  std::optional<std::vector<uint8_t>> icc;
};

// A form XObject over the page's resources.
struct Form {
  std::array<float, 4> bbox{};
  bool group = false;
  std::string content;
  // `content` is Flate-compressed already.
  bool deflated = false;
};

// A PDF file whose pages are placed; `owner` keeps the bytes alive.
struct EmbeddedDocument {
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::shared_ptr<const void> owner;
};

// A page of an embedded PDF as one form: its visible area (left, bottom, right, top) turned
// clockwise by `rotation` and mapped onto the unit square.
struct EmbeddedPage {
  uint32_t document = 0;
  uint64_t page = 0;
  std::array<double, 4> visible{};
  uint32_t rotation = 0;
  std::optional<uint64_t> location;
};

// An axial (2), radial (3) or sweep (1, function-based) shading over sRGB, or grey for soft masks.
struct Shading {
  uint8_t type = 2;
  bool gray = false;
  bool extend = true;
  std::array<float, 6> coords{};
  // Offsets non-decreasing from 0 to 1, with their colours.
  std::vector<std::pair<float, std::array<float, 3>>> stops;
};

// A shading pattern (type 2) or a coloured tiling pattern (type 1) with its cell's content.
struct Pattern {
  bool tiling = false;
  uint32_t shading = 0;
  std::array<float, 6> matrix{1, 0, 0, 1, 0, 0};
  std::array<float, 4> bbox{};
  float xstep = 0;
  float ystep = 0;
  std::string content;
  bool deflated = false;
};

struct SoftMask {
  uint32_t form = 0;
  bool luminosity = true;
};

// A file carried in the document; `owner` keeps the bytes alive while they are written.
struct File {
  std::string name;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  // D:YYYYMMDDHHmmSS+HH'mm', as far as the date goes.
  std::optional<std::string> modified;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::shared_ptr<const void> owner;
  // Written as it is, never compressed.
  bool never_compress = false;
  // "/Source" ... "/Unspecified".
  std::string relationship;
};

// A point on a page, y down from the page's top.
struct Point {
  uint32_t page = 0;
  float x = 0;
  float y = 0;
};

struct Link {
  enum class Kind : uint8_t { Uri, Xyz, Named };
  // Left, top, right, bottom from the page's top-left corner.
  std::array<float, 4> rect{};
  // Four points each, from the page's top-left corner; empty: the rectangle.
  std::vector<std::array<float, 8>> quads;
  Kind kind = Kind::Xyz;
  std::string uri;
  Point at;
  // The destination's name; nothing when the link names none.
  std::optional<std::string> named;
  std::optional<std::string> alt;
};

// A page label; `style` in the order of `PageLabel::Style` (0: none).
struct Label {
  uint8_t style = 0;
  std::string prefix;
  std::optional<uint32_t> start;
};

struct Page {
  float width = 0;
  float height = 0;
  std::optional<std::array<float, 4>> trim_box;
  std::optional<Label> label;
  std::string content;
  // The compressed bytes where they are kept, in place of `content`, which is then empty.
  std::shared_ptr<const std::string> kept;
  // fold_hash of `kept`, made once when it was compressed: the file's identifier reads it.
  std::array<uint64_t, 2> kept_hash{};
  // The content is Flate-compressed already.
  bool deflated = false;
  std::vector<Link> links;
  // The marked-content numbers handed out on the page.
  uint32_t mcids = 0;
};

struct Destination {
  std::string name;
  Point at;
};

struct OutlineItem {
  std::string title;
  Point at;
  std::optional<uint32_t> parent;
};

// The attributes few elements carry, kept apart so that the many nodes stay small.
struct StructExtra {
  std::optional<std::string> alt;
  std::optional<std::string> title;
  // The page and the box (left, top, right, bottom from the page's top-left corner).
  std::optional<std::pair<uint32_t, std::array<float, 4>>> bbox;
  std::optional<std::string> list_numbering;
  std::optional<float> line_height;
  std::optional<float> baseline_shift;
  std::optional<std::array<uint8_t, 3>> background_color;
  std::optional<std::string> decoration_type;
  std::optional<std::array<uint8_t, 3>> decoration_color;
  std::optional<float> decoration_thickness;
  // As the element's attributes hold them.
  std::optional<uint8_t> table_scope;
  std::optional<std::vector<std::string>> table_headers;
  std::optional<uint32_t> row_span;
  std::optional<uint32_t> col_span;
  std::optional<std::string> summary;
  std::optional<std::array<uint8_t, 4>> border_style;
  std::optional<std::array<float, 4>> border_thickness;
  std::optional<std::array<std::array<uint8_t, 3>, 4>> border_color;
  std::optional<std::string> id;

  bool has_table() const { return table_scope || table_headers || row_span || col_span || summary; }
};

// A structure element, or a leaf naming one marked-content sequence. Children are indices into
// the node list, so trees of any depth are written without recursion.
struct StructNode {
  bool leaf = false;
  bool placement_block = false;
  // Whether `location_at` holds one: an optional would pad the node past its tree node's size.
  bool has_location = false;
  uint32_t page = 0;
  uint32_t mcid = 0;
  // A leaf naming the page's link annotation of this index instead of marked content.
  uint32_t annot = UINT32_MAX;
  // An index into the input's extras; past their end when there are none.
  uint32_t extra = UINT32_MAX;
  // The element's structure type as a name ("/P", "/H1"), in storage that outlives every record.
  std::string_view type;
  OptionalText lang;
  uint64_t location_at = 0;
  std::vector<uint32_t> children;

  std::optional<uint64_t> location() const { return has_location ? std::optional<uint64_t>(location_at) : std::nullopt; }
  void set_location(std::optional<uint64_t> at) {
    has_location = at.has_value();
    location_at = at.value_or(0);
  }
};

// An object stream of the appended structure: the length of its offsets (its /First) and its
// Flate-compressed data.
struct PackedStream {
  size_t first = 0;
  std::string data;
  // fold_hash of `data`, made with it: the file's identifier reads it.
  std::array<uint64_t, 2> hash{};
  // What of its objects the file's version lacks (versions.h's `describe`); empty when nothing.
  std::string newer;
};

struct StructPlan;
// A number for kept records and plans, unique in the process and never 0.
uint64_t next_generation();

// The structure tree as the file writes it, with the role map of the types PDF 1.7 lacks.
struct StructureRecords {
  // Made in the storage of the tree they were flattened from.
  std::vector<StructNode, NodeStorage<StructNode>> nodes;
  std::vector<StructExtra> extras;
  // The nodes whose attributes carry an ID, in node order, as flattening a tree finds them; empty
  // for records made otherwise, whose IDs are then found by a walk of the nodes.
  std::vector<uint32_t> named;
  std::vector<uint32_t> roots;
  std::vector<std::pair<std::string, std::string>> role_map;
  // Unique among the records of the process; 0: never shared.
  uint64_t generation = 0;
  // The last plan of these records, for pages of these marked-content and link counts: files that
  // share the records mostly share their pages' counts too.
  mutable std::mutex plan_mutex;
  mutable std::vector<std::pair<uint32_t, uint32_t>> planned_pages;
  mutable std::shared_ptr<const StructPlan> plan;
};

struct Input {
  // 0: 1.4 ... 4: 2.0.
  uint8_t version = 3;
  // The PDF/UA-1 flag and the PDF/A profile (11: none), as the writer's settings hold them.
  bool ua = false;
  uint8_t pdfa = 11;
  bool compress = true;
  bool ascii_compatible = false;
  bool pretty = false;
  std::optional<std::string> document_id;

  std::vector<uint8_t> gray_profile;
  std::vector<uint8_t> srgb_profile;
  // Nothing: CMYK colours go through DeviceCMYK.
  std::optional<std::vector<uint8_t>> cmyk_profile;
  bool gray = false;
  bool srgb = false;
  bool cmyk = false;

  std::vector<Font> fonts;
  // Fill and stroke opacity pairs.
  std::vector<std::pair<float, float>> opacities;
  std::vector<Separation> separations;
  std::vector<ImageObject> images;
  std::vector<Form> forms;
  std::vector<EmbeddedDocument> pdfs;
  std::vector<EmbeddedPage> pdf_pages;
  std::vector<Shading> shadings;
  std::vector<Pattern> patterns;
  std::vector<SoftMask> soft_masks;
  std::vector<Page> pages;
  // In the order they were added.
  std::vector<Destination> dests;
  std::vector<OutlineItem> outline;
  std::vector<File> files;

  // The structure tree of a tagged document, shared: documents with equal trees hold one.
  bool tagged = false;
  std::shared_ptr<const StructureRecords> structure;
  // Where a structure node's element stands in the source, for errors; unset: its own location.
  std::function<std::optional<uint64_t>(uint32_t node)> location_of;
  // The structure's records; empty ones when there is none.
  const StructureRecords& tags() const;
  // Compresses the structure's object streams as `compress` does, from bytes it kept; empty or
  // nothing: the serialiser compresses them itself.
  std::function<std::optional<std::string>(std::string_view)> deflate;
  // Keeps the structure's compressed object streams between files by a 128-bit key of what their
  // objects are made of: the kept stream, else what `make` packs (kept then). Empty: made each time.
  std::function<std::shared_ptr<const PackedStream>(std::array<uint64_t, 2>, const std::function<PackedStream()>&)>
      packed_stream;

  std::optional<std::string> title;
  std::vector<std::string> authors;
  std::optional<std::string> description;
  std::vector<std::string> keywords;
  std::optional<std::string> creator;
  std::optional<std::string> language;
  bool right_to_left = false;
  // D:YYYYMMDDHHmmSS+HH'mm', as far as the date goes.
  std::optional<std::string> creation_date;
  std::string xmp;
  // Where the file goes as it is made; none: into `Output::bytes`.
  FileSink* file = nullptr;
};

// The file's bytes, or why there is none.
struct Output {
  enum class Failure : uint8_t {
    None,
    Limit,
    DuplicateNamedDestination,
    DuplicateTagId,
    UnknownTagId,
    // An embedded PDF newer than the file (its version in `reason`), or a page it lacks.
    PdfVersion,
    PdfPage,
    Internal,
  };
  // In the order of `WriterError::Limit`.
  enum class Limit : uint8_t { Number, Array, Dictionary };
  enum class ArchivalLimit : uint8_t { String, Name, Objects };

  Failure failure = Failure::None;
  Limit limit = Limit::Number;
  // Where a tag id or embedded PDF failure was found.
  std::optional<uint64_t> location;
  std::string reason;
  // Under PDF/A, the limits the objects break, each once, as `ArchivalLimit`s; the bytes are
  // written all the same.
  std::vector<uint8_t> archival;
  // Empty when the file went to the input's sink.
  std::vector<uint8_t> bytes;
};

// A key of what qpdf writes of a file whose pages are appended, the file's head: all but the pages'
// content and links, the structure, the destinations and the outline. Nothing for a head not worth
// keeping.
std::optional<std::array<uint64_t, 2>> qpdf_head_key(const Input& input);

// The file through qpdf. Page and form contents are moved out of `input`. Nothing thrown leaves it.
Output serialise(Input& input);

}  // namespace serial

}  // namespace runel::pdf_writer
