// The export's records: the per-export context, the per-page frame context and the drawing state,
// and the steps that read and fill them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runel/library/foundations/location.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/transform.h"
#include "runel/library/text/text_item.h"
#include "runel/library/model/numbering.h"
#include "runel/library/text/lang.h"
#include "runel/library/visualize/shape.h"
#include "runel/pdf/pdf.h"
#include "runel/pdf_writer/document.h"
#include "tags/tree/event.h"

namespace runel {
struct TilingInner;
class Image;
class RasterImage;
class SvgImage;
class Sink;
struct LateLinkResolver;
}

namespace runel::pdf_export {

namespace pw = ::runel::pdf_writer;
namespace tags {
struct Tagging;
}

struct DrawState {
  Transform transform = Transform::identity();
  Transform container_transform = Transform::identity();
  Size container_size;
  // Maps the content stream's space to its default one, where patterns are placed: the page's
  // flip to a top-left origin.
  pw::Transform stream_base;
};

// A link annotation collected while its page is drawn.
struct PendingLinkAnnotation {
  // The link's group (kUntaggedLinks without tagging).
  uint32_t key = 0;
  std::array<float, 4> rect{};
  // The further pieces PDF/UA-1 joins into one annotation per link and page.
  std::vector<std::array<float, 4>> more;
  std::optional<std::string> alt;
  pw::LinkTarget target;
  std::optional<uint32_t> placeholder;
  Span span = Span::detached();
};

// The key of the links drawn without tagging.
constexpr uint32_t kUntaggedLinks = UINT32_MAX;

struct FrameContext {
  // Never empty while a frame is walked.
  std::vector<DrawState> states;
  std::optional<size_t> page_index;
  // The page's size in points, for artifacts that need its box.
  std::optional<std::array<float, 2>> page_size;
  // In the order drawn; handed to the page by group, the groups in the order they first came.
  std::vector<PendingLinkAnnotation> links;
  // Under PDF/UA-1, each group's annotation in `links`: a page may hold thousands of links.
  std::unordered_map<uint32_t, size_t> joined_links;
  // A page drawn on a kept trace: its annotations as the page takes them, made without `links`.
  std::vector<pw::LinkAnnotation> ready_links;

  DrawState& state() { return states.back(); }
};

// Fonts are cached by what makes them equal: data bytes, face index and coordinates.
struct FontKey {
  FontInstance instance;
  friend bool operator==(const FontKey& a, const FontKey& b);
};
struct FontKeyHash {
  size_t operator()(const FontKey& key) const;
};

struct LocationHash {
  size_t operator()(Location location) const {
    u128 raw = location.raw();
    return static_cast<size_t>(static_cast<uint64_t>(raw) ^ static_cast<uint64_t>(raw >> 64));
  }
};

// A converted gradient's shading: the gradient's hash and the one number its shading also
// depends on.
struct PaintCacheKey {
  u128 hash = 0;
  uint64_t extra = 0;
  friend bool operator==(const PaintCacheKey&, const PaintCacheKey&) = default;
};
struct PaintCacheKeyHash {
  size_t operator()(const PaintCacheKey& key) const {
    return static_cast<size_t>(static_cast<uint64_t>(key.hash) ^ static_cast<uint64_t>(key.hash >> 64) ^
                               (key.extra * 0x9e3779b97f4a7c15ull));
  }
};

// A gradient's shading and, when its stops are translucent, the grey shading of their opacities.
struct CachedShading {
  pw::ShadingId colour;
  std::optional<pw::ShadingId> alpha;
};

struct PageRecorder;
struct GlyphRun;

struct ExportContext {
  const PagedDocument& document;
  const PdfOptions& options;
  // PagedDocument page index to PDF page index.
  std::unordered_map<size_t, size_t> page_map;
  size_t skipped_pages = 0;
  std::unordered_map<Location, std::shared_ptr<const pw::NamedDestination>, LocationHash> destinations;
  // Set while a tiling's content is drawn; disables tagging.
  uint8_t in_tiling = 0;
  std::unordered_map<FontKey, pw::FontRef, FontKeyHash> fonts;
  std::unordered_map<const pw::Font*, FontInstance> font_instances;
  // The tag tree with tagged output; null without.
  std::shared_ptr<tags::Tagging> tagging;
  // The text that first asked for each font, where the writer's font errors are reported.
  std::unordered_map<const pw::Font*, Span> font_spans;
  // Where warnings about what the export leaves out go; null drops them.
  Sink* warnings = nullptr;
  // Places locations in other documents of the output; null for a single document.
  const LateLinkResolver* late_links = nullptr;
  // The span of every image item drawn, and the span of each writer image's first use, which the
  // writer's later errors about it are reported at.
  std::unordered_set<uint64_t> image_spans{};
  std::unordered_map<const pw::Image*, Span> image_origins{};
  // The form each SVG tree is drawn into, once per file.
  std::unordered_map<const void*, pw::FormId> svg_forms{};
  // Each gradient's shading, made once per export however often it paints.
  std::unordered_map<PaintCacheKey, CachedShading, PaintCacheKeyHash> shadings{};
  // The first pattern of each tiling, whose drawn cell later uses copy.
  std::unordered_map<const TilingInner*, pw::PatternId> tilings{};
  // A one-shot export's glyph runs of the page being drawn, by their item (which the document holds).
  std::unordered_map<const TextItem*, std::shared_ptr<const GlyphRun>> runs{};

  // Set while a page is walked on its own, in a context and document of its own: it records the
  // steps that run when the page is drawn into the export's document. What such a walk cannot
  // draw alone (images, gradients, tilings) fails it.
  PageRecorder* recorder = nullptr;
  // The font of the last text run, in `fonts`: most runs are in the font of the one before.
  const FontInstance* last_instance = nullptr;
  const pw::FontRef* last_font = nullptr;

  // The tagging state while tag hooks are active: tagged output, outside tilings.
  tags::Tagging* active_tagging() const { return in_tiling == 0 ? tagging.get() : nullptr; }
  // The sink keeps one warning per span and message, so an element drawn on every page or in
  // every glyph run warns once.
  void warn(Span span, std::string_view message);
};

// A step of a recorded page, run when the page is drawn from its content in the export's order,
// because it reads or changes the tagging state or the page's links: everything else is content.
struct KeptStep {
  enum class Kind : uint8_t { TagStart, TagEnd, EnterGroup, LeaveGroup, TextHook, ShapeHook, EndMarked, Link };
  Kind kind = Kind::TagStart;
  uint8_t artifact = 0;
  // The content drawn before the step.
  size_t literal_end = 0;
  // Into the recorded page's frame, which the record holds.
  const TextItem* text = nullptr;
};

// What a link step draws again, apart from the steps: a page keeps two steps for every text and
// few links. The rectangle is the link's box under its transform, found as the page is recorded.
struct KeptLink {
  const Destination* dest = nullptr;
  std::array<float, 4> rect{};
};

// What walking one page on its own records: the steps, which it leaves out of the content, and the
// fonts it met.
struct PageRecorder {
  std::vector<KeptStep> steps;
  // One per link step, in their order.
  std::vector<KeptLink> links;
  struct Font {
    FontInstance instance;
    Span span;
    pw::FontRef font;
  };
  // Each once, in the order the page met them.
  std::vector<Font> fonts;
  // What building the tag tree reads of the page, so that it need not walk the frame again.
  std::vector<tags::TagEvent> tag_events;
  // Where the page's content began on its surface.
  size_t base = 0;
  bool keepable = true;

  // A step at the content's current end.
  void step(const pw::Surface& surface, KeptStep step);
  void met(const FontInstance& instance, Span span, const pw::FontRef& font);
};

// Runs `call` when no page is being recorded; a recorded page keeps it as a step instead, and the
// step gives what the call returns when nothing is drawn.
template <class Call>
auto live_step(ExportContext& ec, const pw::Surface& surface, KeptStep step, Call&& call) {
  if (ec.recorder) {
    ec.recorder->step(surface, step);
    return decltype(call()){};
  }
  return call();
}

// Ends the sequence a text or shape hook started, if it did; a recorded step, since whether it
// did depends on the tagging state.
void end_marked(ExportContext& ec, pw::Surface& surface, bool marked);

// Raw units to single-precision points.
inline float to_pt(Abs value) { return static_cast<float>(value.to_raw() / 127.0); }
// The four linear terms as they are, the translations in points.
pw::Transform to_writer(const Transform& t);
// A sum of raw lengths with NaN counted as 0.
double sum_or_zero(double a, double b);

// `fill` is the page's background, whose errors name `fill_span`.
SourceResult<void> walk_frame(FrameContext& fc, const Frame& frame, const std::optional<Paint>& fill, Span fill_span,
                              const Sides<Abs>& extra, pw::Surface& surface, ExportContext& ec);
// `text` is a text item.
SourceResult<void> handle_text(FrameContext& fc, const FrameItem& text, pw::Surface& surface,
                               ExportContext& ec);
// One path command per curve item, in points; a curve without items gives the empty path.
pw::Path curve_path(const Curve& curve);
SourceResult<void> handle_shape(FrameContext& fc, const Shape& shape, pw::Surface& surface, ExportContext& ec,
                                Span span, uint8_t artifact);
// Draws the image over the item's box; a raster the writer refuses fails at `span`.
SourceResult<void> handle_image(ExportContext& ec, FrameContext& fc, const Image& image, Size size,
                                pw::Surface& surface, Span span);
// The raster's writer image, converted once per raster and interpolation; a refusal fails at `span`.
SourceResult<pw::ImageRef> writer_raster(const RasterImage& raster, bool interpolate, Span span);
// The SVG image's tree drawn as vectors over (0, 0) to (width, height).
SourceResult<void> draw_svg(ExportContext& ec, const SvgImage& image, float width, float height,
                            pw::Surface& surface, Span span);
// A font that cannot be processed fails at `span`, the text that needs it. The font is the
// context's (`fonts`), handed out by address: a copy of the shared handle for every run would
// bump one count that all the export's threads share.
SourceResult<const pw::FontRef*> writer_font(ExportContext& ec, const FontInstance& instance,
                                             Span span = Span::detached());
SourceResult<pw::FontRef> build_writer_font(const FontInstance& instance);
// "font `\"Family\"`", or "a font".
SharedString describe_font(const FontInstance* instance);

// Draws a tiling's frame into its cell's surface, in a frame context of its own; with tagged
// output the cell is one artifact and nothing inside it is tagged.
SourceResult<void> tiling_hook(ExportContext& ec, const Frame& frame, Size cell, pw::Surface& surface);

// A colour in the writer's spaces.
std::pair<pw::Color, uint8_t> convert_color(const Color& color);
struct ConvertedPaint {
  pw::Color color;
  uint8_t alpha = 255;
  // A gradient's shading pattern or a tiling pattern, painted instead of the colour.
  std::optional<pw::PatternId> pattern;
  // For a gradient of translucent stops, the grey pattern of their opacities placed in the painted
  // item's own space, for a soft mask drawn there.
  std::optional<pw::PatternId> alpha_pattern;
};
// A failure drawing a tiling's cell is returned as it is; `span` is the item being drawn.
SourceResult<ConvertedPaint> convert_paint(ExportContext& ec, const Paint& paint, bool on_text, const Shape* shape,
                                           bool stroke, pw::Surface& surface, const DrawState& state, Span span);
// `pattern`, when given, receives the pattern a gradient or tiling stroke paints with, and
// `alpha_pattern` the grey pattern of a gradient's stop opacities.
SourceResult<pw::Stroke> convert_stroke(ExportContext& ec, const FixedStroke& stroke, bool on_text, const Shape* shape,
                                        pw::Surface& surface, const DrawState& state, Span span,
                                        std::optional<pw::PatternId>* pattern = nullptr,
                                        std::optional<pw::PatternId>* alpha_pattern = nullptr);

// 10pt above the position on its exported page, or nothing when the page is not exported.
std::optional<pw::Xyz> position_to_xyz(const std::unordered_map<size_t, size_t>& page_map,
                                              const PagedPosition& position);
// Where the introspector places the location, or the first page's top-left corner.
PagedPosition position_or_first_page(const ExportContext& ec, Location location);
// What tagging made of a link step: the annotation's group (its key in the page's links), whether
// it had a target, and whether its annotation is a leaf of the tree (else an artifact's), with its
// alternative text and its element's span.
struct LinkTrace {
  uint32_t key = kUntaggedLinks;
  bool target = false;
  bool tagged = false;
  std::optional<std::string> alt;
  Span span = Span::detached();
};

// What a recorded page's tagging wrote when it was drawn: the operators of its start, of its steps
// (back to back, with how much of them came before each step) and of its end, each with the marked
// content as it stood after them; and the link steps' traces, in their order. An export whose
// tagging equals the one that kept it writes the page from this alone.
struct PageTrace {
  struct Part {
    std::string ops;
    pw::Surface::Marked marked;
  };
  Part head, steps, tail;
  std::vector<uint32_t> before;
  std::vector<LinkTrace> links;
  // What the replay of the record it was made with knew its steps by, for that record's next one.
  std::optional<pw::PageReplay::StepsKey> steps_key;
};

// The bounding rectangle of a link's box under the transform, so that a rotated link still covers
// it.
std::array<float, 4> link_rect(const Transform& transform, Size size);
// Records the link item's annotation on the page, over `rect`; a tagged one joins its link's
// structure element. `trace`, when given, receives what tagging made of it.
SourceResult<void> handle_link(ExportContext& ec, FrameContext& fc, const Destination& dest,
                               const std::array<float, 4>& rect, LinkTrace* trace = nullptr);
// Where a link goes in this export's file; none for a position on a page left out. Reads only what
// the export settled before its pages, so any thread may ask.
std::optional<pw::LinkTarget> link_target(const ExportContext& ec, const Destination& dest);
// The kept page's annotations as an earlier export's tagging placed them (`traces`, one per
// link), without the tag tree, in `fc.ready_links`. `targets`, when they are as many, are the
// links' `link_target`s, moved from.
SourceResult<void> replay_links(const ExportContext& ec, FrameContext& fc, std::span<const KeptLink> links,
                                std::span<const LinkTrace> traces, std::span<std::optional<pw::LinkTarget>> targets);
// Adds the page's recorded annotations, filling the placeholders of tagged ones (null: a tree that
// is not built, whose tagged annotations are added all the same).
SourceResult<void> emit_link_annotations(FrameContext& fc, pw::Document& document, size_t page,
                                         tags::Tagging* tagging);

// The bookmarks of the document's headings, parents before their children.
std::vector<pw::OutlineItem> build_outline(const ExportContext& ec);

// The label of a page built from its numbering, if it has one.
std::optional<pw::PageLabel> generate_page_label(const Numbering& numbering, uint64_t number);
// The label of a page: its own, else its position in the document when pages were skipped.
std::optional<pw::PageLabel> page_label(const Page& page, bool skipped, uint64_t position);

// What a page's content depends on besides the document's records: its frame, fill, bleed and
// size, and the settings that change what is written. The frame is hashed by the identity of its
// leaves (page_key.cpp).
u128 page_key(const Page& page, const pw::Settings& settings);
// Drops the item hashes no page of the export met.
void sweep_item_hashes();

// The information dictionary's and XMP packet's record.
pw::Metadata document_metadata(const ExportContext& ec, const std::optional<Locale>& language);

SourceResult<void> embed_attachments(ExportContext& ec, pw::Document& document);
Diagnostics writer_error_diagnostics(const pw::WriterError& error, const ExportContext& ec);
// One validation error as the user reads it: `profiles` forbid it, `version` is the one the
// options configure.
CompilerDiagnostic validation_diagnostic(const ExportContext& ec, const ProfileSet& profiles,
                                         const pw::ValidationError& error, PdfVersion version);

// The first span of a text run's glyphs, detached for a run without glyphs.
Span text_span(const TextItem& text);
// The diagnostics with every detached one placed at `span`.
Diagnostics placed_at(Diagnostics diagnostics, Span span);

SourceResult<std::vector<uint8_t>> convert_document(const PagedDocument& document, const PdfOptions& options,
                                                    std::span<const std::pair<Location, SharedString>> extra,
                                                    const LateLinkResolver* late_links, Sink* warnings = nullptr);

}  // namespace runel::pdf_export
