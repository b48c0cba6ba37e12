// Loading SVG images: the font and linked-image loaders that answer the parser's call-backs from
// the world, the failures in the user's terms, and the memoised load.
#include "runel/library/visualize/svg.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "runel/library/engine/memoized.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/path.h"
#include "runel/library/text/font/font_book.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/svg_tree.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"
#include "runel/utils/utf8.h"
#include "visualize/svg/parse.h"

namespace runel {

// Filled once by svg_parse_body and afterwards only read through the accessors of SvgImage.
// `width` and `height` repeat those of the tree.
struct SvgImage::Repr {
  Bytes data;
  double width = 0, height = 0;
  u128 font_hash = 0;
  svg::Tree tree;
};

const Bytes& SvgImage::data() const { return m_repr->data; }
double SvgImage::width() const { return m_repr->width; }
double SvgImage::height() const { return m_repr->height; }
u128 SvgImage::font_hash() const { return m_repr->font_hash; }
const svg::Tree& SvgImage::tree() const { return m_repr->tree; }

// The fonts belong in the hash because the same bytes can produce different text when other faces
// are chosen.
void SvgImage::hash(StableHasher& h) const {
  m_repr->data.hash(h);
  h.write_u128(m_repr->font_hash);
}

namespace {

// Font widths from 50% to 200% in thousandths, indexed by the enumerator of the query's stretch,
// so the order must match it.
constexpr uint16_t kStretchThousandths[] = {500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};

bool is_generic_family(std::string_view f) {
  return f == "serif" || f == "sans-serif" || f == "cursive" || f == "fantasy" || f == "monospace";
}

// The book's key of a family: ASCII letters lower-cased.
std::string family_key(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, so bytes above 127 have to pass through unsigned
  // char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Answers the parser's font requests from the world's book, adding each face once.
class SvgFontLoader {
 public:
  // Keeps references and a span, so the book, the world, the families and the faces must outlive
  // the loader. `faces` is the same vector the parser reads through its options.
  SvgFontLoader(const FontBook& book, const World& world, std::span<const std::string> families,
                std::vector<svg::Face>& faces)
      : m_book(book), m_world(world), m_families(families), m_faces(faces) {}

  // Tries the families the SVG names, then those given by the caller, each in order. The first one
  // that yields a loadable font wins; nothing is returned when all fail.
  std::optional<svg::FaceId> select(const svg::FontQuery& q) {
    std::lock_guard lock(m_mutex);
    FontVariant variant;
    variant.style = q.style;
    // Weights outside the range move to its nearest end: 950 is looked up as 900.
    variant.weight = FontWeight{std::clamp<uint16_t>(q.weight, 100, 900)};
    variant.stretch = FontStretch{kStretchThousandths[static_cast<size_t>(q.stretch)]};
    for (const std::string& family : q.families) {
      // Generic names are passed over, so text that asks only for "serif" gets its font from the
      // caller's list.
      if (is_generic_family(family)) continue;
      if (auto id = try_family(family_key(family), variant)) return id;
    }
    for (const std::string& family : m_families)
      if (auto id = try_family(family_key(family), variant)) return id;
    return std::nullopt;
  }

  // Looks for a face that can show `c`, using the first tried face as the model for style, weight
  // and stretch. If that face is unknown here, the search runs with a default variant and no
  // model.
  std::optional<svg::FaceId> select_fallback(char32_t c, std::span<const svg::FaceId> tried) {
    std::lock_guard lock(m_mutex);
    const FontInfo* like = nullptr;
    FontVariant variant;
    if (!tried.empty()) {
      auto it = m_face_font.find(tried[0]);
      if (it != m_face_font.end()) {
        like = &it->second.info();
        variant = like->variant;
      }
    }
    std::string text;
    push_utf8(text, c);
    std::optional<size_t> index = m_book.select_fallback(like, variant, text);
    if (!index) return std::nullopt;
    std::optional<svg::FaceId> id = load(*index);
    // The book may suggest a face the parser has already tried for this character. Offering it
    // again would bring no progress, so the answer is nothing.
    if (!id || std::find(tried.begin(), tried.end(), *id) != tried.end()) return std::nullopt;
    return id;
  }

  // Call this once, after parsing has ended. It drops the index and font maps, so a later request
  // would no longer recognise the faces already added.
  u128 finish() {
    m_index_face.clear();
    m_face_font.clear();
    return m_hasher.finish128();
  }

 private:
  std::optional<svg::FaceId> try_family(const std::string& name, FontVariant variant) {
    std::optional<size_t> index = m_book.select(name, variant);
    return index ? load(*index) : std::nullopt;
  }

  // Returns the face for an index of the book and adds it on first use. A font the world cannot
  // supply is not remembered, so a later request asks for it again.
  std::optional<svg::FaceId> load(size_t index) {
    if (auto it = m_index_face.find(index); it != m_index_face.end()) return it->second;
    std::optional<Font> font = m_world.font(index);
    if (!font) return std::nullopt;
    const FontInfo& info = font->info();
    svg::Face face{*font, info.family, info.variant.style, info.variant.weight.value,
                   svg::nearest_stretch(info.variant.stretch.thousandths), info.flags.has(FontFlags::kMonospace)};
    // An id is the position in `m_faces`, so it must be taken before the push.
    svg::FaceId id = static_cast<svg::FaceId>(m_faces.size());
    m_faces.push_back(std::move(face));
    // Repeated requests return early above, so a font enters the hash once, in the order of first
    // use.
    font->hash(m_hasher);
    m_index_face.emplace(index, id);
    m_face_font.emplace(id, *font);
    return id;
  }

  // Guards the faces, both maps and the hasher, which change together in load(). The public
  // selectors take it; try_family() and load() run with it held and must not lock it again.
  std::mutex m_mutex;
  const FontBook& m_book;
  const World& m_world;
  std::span<const std::string> m_families;
  std::vector<svg::Face>& m_faces;
  std::unordered_map<size_t, svg::FaceId> m_index_face;
  std::unordered_map<svg::FaceId, Font> m_face_font;
  StableHasher m_hasher;
};

// Finds the raster files an SVG links beside its own file; remembers the first failure.
class SvgLinkedImageLoader {
 public:
  // `file` is the SVG's own place, from which links are resolved. Without it, a link that passes
  // the path checks fails with an error.
  SvgLinkedImageLoader(const World& world, std::optional<FileId> file) : m_world(world), m_file(file) {}

  // The parser's call-back can only answer with an image or nothing, so the reason for a failure
  // is kept in `m_error` for take_error(). Once one link has failed, further links are refused
  // without being read.
  std::optional<svg::LinkedImage> resolve(std::string_view href) {
    std::lock_guard lock(m_mutex);
    if (m_error) return std::nullopt;
    Result<svg::LinkedImage, std::string> got = load(href);
    if (got.is_ok()) return got.release_value();
    m_error = LoadError::new_(LoadPosition::unknown(), "failed to load linked image " + std::string(href) + " in SVG",
                              got.error());
    return std::nullopt;
  }

  // The optional still counts as filled after the move, so call this only once, when parsing is
  // over.
  std::optional<LoadError> take_error() { return std::move(m_error); }

 private:
  Result<svg::LinkedImage, std::string> load(std::string_view href) {
    std::string_view path = href;
    if (path.starts_with("file://")) path.remove_prefix(7);
    if (path.starts_with("/")) return Err(std::string("absolute paths are not allowed"));
    if (size_t at = path.find("://"); at != std::string_view::npos) {
      bool scheme = std::all_of(path.begin(), path.begin() + static_cast<ptrdiff_t>(at), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
      });
      if (scheme) return Err(std::string("URLs are not allowed"));
    }
    if (!m_file) return Err(std::string("cannot access file system from here"));
    HintedResult<RootedPath> resolved = PathOrStr(Str(path)).resolve(*m_file);
    if (resolved.is_err()) return Err(resolved.error().message().str());
    FileId id = resolved.value().intern();
    FileResult<Bytes> read = m_world.file(id);
    if (read.is_err()) {
      const FileError& e = read.error();
      switch (e.kind) {
        case FileError::Kind::NotFound: return Err("file not found, searched at " + e.path.string());
        case FileError::Kind::AccessDenied: return Err(std::string("access denied"));
        case FileError::Kind::IsDirectory: return Err(std::string("is a directory"));
        case FileError::Kind::Other: return Err(e.detail ? e.detail->str() : std::string("unspecified error"));
        default: return Err("unexpected error: " + e.fmt().str());
      }
    }
    Bytes data = read.release_value();
    // A known extension decides alone; the contents are looked at only when it tells nothing.
    std::optional<ImageFormat> format = format_from_extension(resolved.value().path);
    std::span<const uint8_t> bytes = data.deref();
    if (!format) {
      // The text markers below are sought in the first 2048 bytes at most, which bounds the work
      // on large files. The minimum keeps the view inside a shorter one.
      std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 2048));
      if (std::optional<ExchangeFormat> raster = detect_exchange_format(bytes)) {
        // The cast works only while ImageFormat::Kind gives the raster formats the same numbers as
        // ExchangeFormat.
        format = ImageFormat::of(static_cast<ImageFormat::Kind>(*raster));
      } else if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        // The two bytes are the gzip signature; compressed data is taken to be an SVG without
        // unpacking it.
        format = ImageFormat::of(ImageFormat::Kind::Svg);
      } else if (head.find("http://www.w3.org/2000/svg") != std::string_view::npos) {
        format = ImageFormat::of(ImageFormat::Kind::Svg);
      } else if (head.find("%PDF-") != std::string_view::npos) {
        format = ImageFormat::of(ImageFormat::Kind::Pdf);
      } else {
        return Err(std::string("unknown image format"));
      }
    }
    // SVG and PDF are recognised above so that they get a message of their own here instead of
    // "unknown image format".
    if (format->kind() == ImageFormat::Kind::Svg) return Err(std::string("SVG images are not supported yet"));
    if (format->kind() == ImageFormat::Kind::Pdf) return Err(std::string("PDF documents are not supported"));
    // With SVG and PDF gone, the format must be a raster exchange format, or these dereferences
    // would be invalid. `bytes` views `data` and must not be used after the move.
    return svg::LinkedImage{*format->as_raster()->exchange(), std::move(data)};
  }

  // Held during the whole of load(), so links are read one at a time and the first failure is well
  // defined.
  std::mutex m_mutex;
  const World& m_world;
  std::optional<FileId> m_file;
  std::optional<LoadError> m_error;
};

namespace {

// The parser's defaults with no family of its own and a path resolver that answers nothing.
svg::Options svg_base_options() {
  svg::Options options = svg::base_options();
  options.default_family.clear();
  options.resolve = [](std::string_view) -> std::optional<svg::LinkedImage> { return std::nullopt; };
  return options;
}

// Parses one SVG and puts failures into the user's terms. The call-backs capture the local loaders
// by reference, so `options` must not be used after this function returns.
Result<SvgImage, LoadError> svg_parse_body(const Bytes& data, const World& world, std::span<const std::string> families,
                                           std::optional<FileId> file) {
  const FontBook& book = world.book();
  std::vector<svg::Face> faces;
  SvgFontLoader fonts(book, world, families, faces);
  SvgLinkedImageLoader images(world, file);
  svg::Options options = svg_base_options();
  // The parser sees the vector that the font loader appends to, so an id returned by a call-back
  // can be looked up at once.
  options.faces = &faces;
  options.resolve = [&](std::string_view href) { return images.resolve(href); };
  options.select = [&](const svg::FontQuery& q) { return fonts.select(q); };
  options.fallback = [&](char32_t c, std::span<const svg::FaceId> tried) { return fonts.select_fallback(c, tried); };
  Result<svg::Tree, svg::ParseError> parsed = svg::parse(data.deref(), options);
  if (parsed.is_err()) {
    const svg::ParseError& e = parsed.error();
    using K = svg::ParseError::Kind;
    std::string_view detail;
    switch (e.kind) {
      case K::NotUtf8: detail = "file is not valid UTF-8"; break;
      case K::MalformedGzip: detail = "file is not compressed correctly"; break;
      case K::ElementsLimit: detail = "file is too large"; break;
      case K::InvalidSize: detail = "width, height, or viewbox is invalid"; break;
      // XML errors have a formatter of their own and return directly; the other kinds only choose
      // the detail for the common message.
      case K::Xml: return Err(diag::format_xml_like_error("SVG", e.xml));
    }
    return Err(LoadError::new_(LoadPosition::unknown(), "failed to parse SVG", detail));
  }
  // A failed link does not stop the parser, which merely gets no image, so success has to be
  // checked again here. A parse error returned earlier takes precedence over a link error.
  if (std::optional<LoadError> error = images.take_error()) return Err(std::move(*error));
  auto repr = std::make_shared<SvgImage::Repr>();
  repr->data = data;
  repr->tree = parsed.release_value();
  // The size is read from the tree in its new place, since the parsed result has been moved from.
  repr->width = repr->tree.width;
  repr->height = repr->tree.height;
  // Fonts are requested during parsing, so the hash is complete only now.
  repr->font_hash = fonts.finish();
  return SvgImage(std::move(repr));
}

}  // namespace

// Memoises the parse under a key made of the bytes, the family list and the file. The file matters
// because the same link leads elsewhere from another folder.
Result<SvgImage, LoadError> SvgImage::with_fonts_images(const Bytes& data, const World& world,
                                                        std::span<const std::string> families,
                                                        std::optional<FileId> file) {
  TimingScope scope("load svg");
  // Created on the first call and never destroyed, so it is still there during program exit. The
  // stored type is the whole Result, so it has room for failures as well as images.
  static auto* cache = new memo::Cache<Result<SvgImage, LoadError>, WorldTrack>("svg image");
  StableHasher h;
  data.hash(h);
  // The count goes in ahead of the names, so the hash also fixes where the list ends.
  h.write_usize(families.size());
  for (const std::string& f : families) h.write_str(f);
  // A missing file is hashed as 0, so this relies on no real id having that raw value.
  h.write_u16(file ? file->raw() : 0);
  // The body must make its font and file requests through `tracked`, not `world`; requests made
  // past it would be unknown to the memoised call.
  return memoized_on_world(*cache, h.finish128(), world, [&](const World& tracked) {
    return svg_parse_body(data, tracked, families, file);
  });
}

}  // namespace runel
