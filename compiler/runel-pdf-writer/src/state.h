// The document's records between drawing and finishing, shared by the drawing sources and the
// serialiser.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/pdf_writer/document.h"
#include "runel/utils/result.h"
#include "serialise.h"
#include "validate.h"

namespace runel::pdf_writer {

// A stretch of a page's content whose hash a replay knew, [begin, end): the content only grows.
// With `held`, the stretch is a replay memo's content, not copied into the page's text: that holds
// what comes before it and, from `begin` on, what comes after.
// With `pending`, the stretch is still to be put together from a replay's pieces, which `settled`
// does where the page is compressed: `end`, `hash` and `held` are then filled.
class PendingStretch;
struct KnownStretch {
  size_t begin = 0, end = 0;
  std::array<uint64_t, 2> hash{};
  std::shared_ptr<const std::string> held;
  std::shared_ptr<PendingStretch> pending;
};

// The stretch with its pieces put together, once for all its copies, on whichever thread asks
// first.
KnownStretch settled(const KnownStretch& known);

// The page's whole content from its text and its stretch.
std::string whole_content(std::string&& text, const KnownStretch& known);

struct PageRecord {
  PageSettings settings;
  std::string content;
  std::vector<LinkAnnotation> links;
  // The marked-content numbers handed out.
  uint32_t mcids = 0;
  KnownStretch known;
};

// A stream's compressed bytes, and for a page's their fold_hash, which the file's identifier reads.
struct PackedBytes {
  Result<std::string, std::string> bytes;
  std::array<uint64_t, 2> hash{};
};

// A page's content handed over to be compressed before the document ends: the plain text until
// then, and after only where zlib failed on it.
struct EarlyPage {
  std::string plain;
  KnownStretch known;
  std::shared_ptr<const PackedBytes> packed;
};

struct FormRecord {
  std::array<float, 4> bbox{};
  bool group = false;
  std::string content;
};

// A page of an embedded PDF, one form however often it is drawn.
struct PdfPageRecord {
  // Into `State::pdfs`.
  size_t document = 0;
  uint64_t page = 0;
  std::array<double, 4> visible{};
  uint32_t rotation = 0;
  // Where it was first drawn.
  std::optional<uint64_t> location;
};

struct PatternRecord {
  bool tiling = false;
  uint32_t shading = 0;
  Transform matrix;
  std::array<float, 4> bbox{};
  float xstep = 0, ystep = 0;
  std::string content;
};

// A font as one document uses it: the glyphs drawn and the text each stands for.
struct FontUse {
  FontRef font;
  // Sorted, as the file lists them.
  std::set<uint32_t> glyphs;
  // Per glyph id below 65536: bit 0 when in `glyphs`, bit 1 when it has a text.
  std::vector<uint8_t> seen;
  // Each glyph's text in `texts`, by glyph id. The few texts go in a list of their own: a string
  // per glyph id, made anew by every export up to the font's largest id, was a quarter of
  // replaying a kept page's fonts.
  std::vector<uint32_t> text_at;
  std::vector<std::string> texts;
  // The next font of the same face, a resource of its own, for glyphs that stand for a second text
  // (a small capital for an upper- and a lower-case letter): into the document's fonts, or none.
  size_t variant = SIZE_MAX;

  // Room for the glyph ids below `n`.
  void grow(size_t n) {
    seen.resize(n, 0);
    text_at.resize(n);
  }
  // The glyph's text, or null.
  const std::string* text_of(uint32_t glyph) const {
    return glyph < seen.size() && (seen[glyph] & 2) ? &texts[text_at[glyph]] : nullptr;
  }
  // The first text of a glyph that has none yet.
  void set_text(uint16_t glyph, std::string_view text) {
    text_at[glyph] = static_cast<uint32_t>(texts.size());
    texts.emplace_back(text);
    seen[glyph] |= 2;
  }
};

struct Document::State {
  std::vector<PageRecord> pages;
  std::vector<FontUse> fonts;
  // Looked up by address only; the order of `fonts` (first use) is what the file sees.
  std::unordered_map<const Font*, size_t> font_index;
  // Fill and stroke opacity pairs, in first-use order.
  std::vector<std::pair<float, float>> opacities;
  std::vector<Separation> separations;
  // In first-use order; one object each.
  std::vector<ImageRef> images;
  std::unordered_map<const Image*, size_t> image_index;
  std::vector<FormRecord> forms;
  // Embedded PDFs by their bytes' address, each opened once, and the pages drawn of them.
  std::vector<EmbeddedPdfRef> pdfs;
  std::map<std::pair<const uint8_t*, size_t>, size_t> pdf_index;
  std::vector<PdfPageRecord> pdf_pages;
  std::map<std::pair<size_t, uint64_t>, size_t> pdf_page_index;
  std::vector<Shading> shadings;
  // The shadings by their numbers' bytes, for sharing equal ones.
  std::map<std::string, uint32_t> shading_index;
  std::vector<PatternRecord> patterns;
  // Soft masks: a group form and whether its luminosity (else its alpha) masks.
  std::vector<std::pair<uint32_t, bool>> soft_masks;
  bool gray = false;
  bool srgb = false;
  bool cmyk = false;
  std::vector<std::shared_ptr<NamedDestination>> dests;
  std::vector<OutlineItem> outline;
  Metadata metadata;
  TagTree tags;
  // Set instead of `tags` by `set_structure`.
  std::shared_ptr<const serial::StructureRecords> structure;
  std::function<std::optional<uint64_t>(uint32_t node)> location_of;
  std::vector<EmbeddedFile> files;
  std::set<std::string, std::less<>> file_names;
  Validator validator;
  // The effects of the page being recorded, or null, and where in its content the recording began.
  PageEffects* recording = nullptr;
  size_t recording_base = 0;
  // Per font of the recording, a bit for each glyph id its list holds: each id goes in once, so
  // the list is sorted at the end without its repeats, one per run.
  std::vector<std::vector<uint64_t>> recorded_glyphs;
  // The pages handed over by `encode_page`, by index (null for the others), and those of them
  // not compressed yet, which `queue_mutex` guards: other threads take from it while one draws.
  std::vector<std::unique_ptr<EarlyPage>> early;
  std::mutex queue_mutex;
  std::deque<EarlyPage*> queue;
  // The queue's pages `encode_queued_soon` compresses on the pool, or null, and the encoding
  // `start_encoding` left running there, or null; finish_streams.cpp's own types. Declared after
  // what they read, so that they are waited for before those are destroyed.
  std::shared_ptr<void> early_encoding;
  std::shared_ptr<void> encoding;

  // Changes to the fonts, their glyphs and texts and the opacities, counted. A replay knows the
  // state it finds by `effects_key`, a hash of the replays that changed it, while nothing else
  // changed it since the last replay (`effects_at`): that one then does what it did before in an
  // equal state.
  uint64_t effects_changes = 0;
  uint64_t effects_at = 0;
  std::array<uint64_t, 2> effects_key{};

  // What the recorded page just did cannot be kept.
  void unkeepable() {
    if (recording) recording->keepable = false;
  }
  size_t font(const FontRef& font);
  // The next font of font `k`'s face, made on first use; it moves the fonts.
  size_t variant_of(size_t k);
  size_t opacity(float fill, float stroke);
  size_t separation(const Separation& s);
  size_t image(const ImageRef& image);
  size_t pdf_page(const EmbeddedPdfRef& pdf, uint64_t page, const std::array<double, 4>& visible, uint32_t rotation,
                  std::optional<uint64_t> location);
};

// A face has at most this many fonts: past them a glyph's further texts go in ActualText.
constexpr size_t kFontsPerFace = 4;

// The ICC profiles of grey (sRGB's tone curve) and sRGB, written at build time with lcms.
const std::vector<uint8_t>& gray_profile();
const std::vector<uint8_t>& srgb_profile();
// `bytes` with the header's creation date cleared, so that equal profiles give equal files.
std::vector<uint8_t> dateless_profile(std::span<const uint8_t> bytes);

// The subset of `use`'s glyphs as an OpenType file, or with `bare_cff` its CFF table alone; or the
// reason it failed.
Result<std::vector<uint8_t>, std::string> subset_font(const FontUse& use, bool bare_cff = false);

// The data Flate-compressed exactly as the serialiser compresses streams, or zlib's reason.
Result<std::string, std::string> deflate_stream(std::string_view data);

}  // namespace runel::pdf_writer
