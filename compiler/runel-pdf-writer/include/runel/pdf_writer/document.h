// Document: a PDF file under construction, its pages, their drawing surfaces and its named
// destinations, finished into the file's bytes or one writer error.
//
// Owned by one caller and used from its thread only. Drawing appends to the current page's content;
// the expensive work (subsetting and embedding the fonts, serialising) happens once, at `finish`.
// The output depends only on what was drawn: no clock, no address and no hash order reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/pdf_writer/date.h"
#include "runel/pdf_writer/embedded_file.h"
#include "runel/pdf_writer/embedded_pdf.h"
#include "runel/pdf_writer/file_sink.h"
#include "runel/pdf_writer/font.h"
#include "runel/pdf_writer/node_storage.h"
#include "runel/pdf_writer/image.h"
#include "runel/pdf_writer/optional_text.h"
#include "runel/pdf_writer/page_effects.h"
#include "runel/pdf_writer/paint.h"
#include "runel/pdf_writer/shading.h"
#include "runel/pdf_writer/validation.h"
#include "runel/utils/result.h"

namespace runel::pdf_writer {

struct Settings {
  // The three configuration bytes: the PDF/UA-1 flag, the PDF/A profile (11: none) and the version
  // (0: 1.4 ... 4: 2.0).
  uint8_t ua = 0;
  uint8_t pdfa = 11;
  uint8_t version = 3;
  bool tagged = false;
  // Flate-compressed streams and object streams.
  bool compress = true;
  // Binary stream data in ASCII-hex, objects laid out over indented lines.
  bool ascii_compatible = false;
  bool pretty = false;
  // Colours only through ICC-based spaces, never the device spaces.
  bool no_device_cs = true;
  // Gives the ICC profile of CMYK colours, asked only when a CMYK colour is drawn (building it
  // costs more than a small document's export); without it such colours go through DeviceCMYK.
  std::span<const uint8_t> (*cmyk_profile)() = nullptr;
  // The identifier's first half, when the caller chooses it.
  std::optional<std::string> document_id;
  // Keep the structure's compressed object streams for a later file, which mostly finds them
  // unchanged; a file made once has no later one.
  bool keep_structure_streams = true;
  // Where the file is written as it is made, when set: `finish` then gives no bytes. A file
  // that fails to finish may be partly written there.
  FileSink* file = nullptr;
};

// How page numbers are shown in a viewer.
struct PageLabel {
  enum class Style : uint8_t { None, Arabic, LowerRoman, UpperRoman, LowerAlpha, UpperAlpha };
  Style style = Style::None;
  std::string prefix;
  // The number of the label range's first page.
  std::optional<uint32_t> start;
};

struct PageSettings {
  // Nothing unless both sides are finite and positive.
  static std::optional<PageSettings> from_wh(float width, float height);

  float width = 0;
  float height = 0;
  // Left, top, right, bottom from the top-left corner.
  std::optional<std::array<float, 4>> trim_box;
  std::optional<PageLabel> label;
};

// One glyph of a run, in points.
struct Glyph {
  uint32_t id = 0;
  // The bytes of the run's text that the glyph stands for.
  uint32_t text_start = 0;
  uint32_t text_end = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
  uint64_t location = 0;
};

// What `finish` can fail with.
struct WriterError {
  enum class Kind : uint8_t {
    Font,
    Validation,
    Limit,
    DuplicateNamedDestination,
    DuplicateTagId,
    UnknownTagId,
    Image,
    EmbeddedPdf,
    SixteenBitImage,
    // A failure inside the serialiser that no input should cause.
    Internal,
  };
  enum class Limit : uint8_t { Number, Array, Dictionary };

  // What an embedded PDF failure is about: the file's version is above the document's, or the
  // page drawn is not in it.
  enum class EmbeddedPdf : uint8_t { VersionTooHigh, InvalidPage };

  Kind kind = Kind::Font;
  FontRef font;
  // The image a 16-bit image failure is about.
  ImageRef image;
  std::string reason;
  Limit limit = Limit::Number;
  EmbeddedPdf embedded = EmbeddedPdf::VersionTooHigh;
  // For a version too high, `reason` holds the file's version ("1.7").
  std::optional<uint64_t> location;
  // Every error of a validation failure, in the order found.
  std::vector<ValidationError> validation;
};

// A point on a page (numbered from 0 in start order), y down from the page's top.
struct Xyz {
  uint32_t page = 0;
  float x = 0;
  float y = 0;
};

struct NamedDestination {
  std::string name;
  Xyz at;
};

// Where a link leads: a URI, a point on a page or a named destination.
struct LinkTarget {
  enum class Kind : uint8_t { Uri, Xyz, Named };
  Kind kind = Kind::Xyz;
  std::string uri;
  Xyz at;
  std::shared_ptr<const NamedDestination> named;

  static LinkTarget to_uri(std::string uri) { return {Kind::Uri, std::move(uri), {}, nullptr}; }
  static LinkTarget to_xyz(Xyz at) { return {Kind::Xyz, {}, at, nullptr}; }
  static LinkTarget to_named(std::shared_ptr<const NamedDestination> d) { return {Kind::Named, {}, {}, std::move(d)}; }
};

struct LinkAnnotation {
  // Left, top, right, bottom from the page's top-left corner.
  std::array<float, 4> rect{};
  // The regions that are clickable, each four points (x, y from the page's top-left corner); the
  // rectangle should cover them. Empty: the rectangle is the region.
  std::vector<std::array<float, 8>> quads;
  LinkTarget target;
  std::optional<std::string> alt;
  // The span reported with errors about the annotation.
  std::optional<uint64_t> location;
};

// A link annotation that takes part in the structure tree: its page and its place among the page's
// annotations.
struct AnnotationId {
  uint32_t page = 0;
  uint32_t index = 0;
  friend bool operator==(const AnnotationId&, const AnnotationId&) = default;
};

// One bookmark. Items come in depth-first order: a parent is an earlier item.
struct OutlineItem {
  std::string title;
  Xyz at;
  std::optional<uint32_t> parent;
};

// What the information dictionary and the XMP packet say of the document.
struct Metadata {
  std::optional<std::string> title;
  std::vector<std::string> authors;
  std::optional<std::string> description;
  std::vector<std::string> keywords;
  std::optional<std::string> creator;
  // An RFC 3066 tag.
  std::optional<std::string> language;
  bool right_to_left = false;
  std::optional<Date> creation_date;
};

// A marked-content sequence: the page (numbered from 0) and its marked-content number there.
struct ContentId {
  uint32_t page = 0;
  uint32_t mcid = 0;
  friend bool operator==(const ContentId&, const ContentId&) = default;
};

// The kinds of structure element. Strong, Em, Title and headings past H6 reach PDF 1.7 readers
// through the role map.
enum class StructKind : uint8_t {
  Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, P, Hn, L, LI, Lbl, LBody, Table, TR, TH, TD,
  THead, TBody, TFoot, Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure, Formula, Form,
  NonStruct, Datetime, Terms, Title, Strong, Em,
};
// The kind as messages name it: "list (L)", "strong (Strong/Span)".
std::string_view struct_description(StructKind kind);

// A structure element's attributes, one value per key.
struct StructAttrs {
  std::optional<std::string> alt;
  // The element's title (/T): a heading's plain text.
  std::optional<std::string> title;
  bool placement_block = false;
  // The page and the box (left, top, right, bottom from the page's top-left corner).
  std::optional<std::pair<uint32_t, std::array<float, 4>>> bbox;
  // 0 None, 1 Circle, 2 Decimal.
  std::optional<uint8_t> list_numbering;
  std::optional<float> line_height;
  std::optional<float> baseline_shift;
  std::optional<std::array<uint8_t, 3>> background_color;
  // 0 Underline, 1 Overline, 2 LineThrough.
  std::optional<uint8_t> decoration_type;
  std::optional<std::array<uint8_t, 3>> decoration_color;
  std::optional<float> decoration_thickness;
  // The Table owner's attributes. Scope: 0 Both, 1 Column, 2 Row.
  std::optional<uint8_t> table_scope;
  std::optional<std::vector<std::string>> table_headers;
  std::optional<uint32_t> row_span;
  std::optional<uint32_t> col_span;
  std::optional<std::string> summary;
  // Borders, the sides in the order top, bottom, left, right. Styles: 0 None, 1 Solid, 2 Dashed.
  std::optional<std::array<uint8_t, 4>> border_style;
  std::optional<std::array<float, 4>> border_thickness;
  std::optional<std::array<std::array<uint8_t, 3>, 4>> border_color;
  // Unique in the document; the structure tree root then lists it.
  std::optional<std::string> id;
};

// A node's attributes, out of line: most nodes are marked-content leaves and carry none. Reading an
// absent record sees the defaults, the first write through `->` or `*` makes it; a copy copies the
// record.
class StructAttrsBox {
 public:
  StructAttrsBox() = default;
  StructAttrsBox(const StructAttrsBox& other)
      : m_attrs(other.m_attrs ? std::make_unique<StructAttrs>(*other.m_attrs) : nullptr) {}
  StructAttrsBox(StructAttrsBox&&) noexcept = default;
  StructAttrsBox& operator=(const StructAttrsBox& other) {
    if (this != &other) m_attrs = other.m_attrs ? std::make_unique<StructAttrs>(*other.m_attrs) : nullptr;
    return *this;
  }
  StructAttrsBox& operator=(StructAttrsBox&&) noexcept = default;
  StructAttrsBox& operator=(StructAttrs attrs) {
    m_attrs = std::make_unique<StructAttrs>(std::move(attrs));
    return *this;
  }

  bool has_value() const { return m_attrs != nullptr; }
  StructAttrs& operator*() {
    if (!m_attrs) m_attrs = std::make_unique<StructAttrs>();
    return *m_attrs;
  }
  const StructAttrs& operator*() const;
  StructAttrs* operator->() { return &**this; }
  const StructAttrs* operator->() const { return &**this; }

 private:
  std::unique_ptr<StructAttrs> m_attrs;
};

// One node of the structure tree: an element or a marked-content leaf. Children are indices
// into the tree's node list, so trees of any depth are built and written without recursion.
// Ordered for the least padding: the list holds one node per marked sequence, and its plain form
// (the same size) takes its place.
struct TagNode {
  ContentId content;
  // A leaf naming a tagged annotation instead of marked content.
  std::optional<AnnotationId> annotation;
  bool leaf = false;
  StructKind kind = StructKind::Span;
  // The level of an Hn element, from 1.
  uint16_t level = 1;
  StructAttrsBox attrs;
  std::optional<uint64_t> location;
  // An RFC 3066 tag.
  OptionalText lang;
  std::vector<uint32_t> children;
};

using TagNodes = std::vector<TagNode, NodeStorage<TagNode>>;

struct TagTree {
  TagNodes nodes;
  std::vector<uint32_t> roots;
};

namespace serial {
struct StructureRecords;
// A fast 128-bit hash of bytes, which the writer keys what it keeps by.
std::array<uint64_t, 2> fold_hash(std::string_view data);
}  // namespace serial
// The tree as the file writes it, made once: documents whose trees are equal may share it.
std::shared_ptr<const serial::StructureRecords> flatten_tag_tree(TagTree tree);

class Document;
class Surface;

// The last content a replay of one recording assembled, by what its steps and numbers wrote: the
// next replay that writes the same gives it in one copy. Safe to share between threads.
class ReplayMemo;
std::shared_ptr<ReplayMemo> new_replay_memo();

// A form XObject of one document: drawing kept once and placed any number of times.
struct FormId {
  uint32_t index = 0;
};

// What drawing a run records in its font's maps, worked out once for a run drawn again: the codes
// drawn, each glyph's text (from its cluster's first glyph, the first such text in the run) and
// whether one glyph stood for two texts in the run.
struct GlyphUse {
  struct Piece {
    uint16_t glyph = 0;
    // Bytes of the run's text.
    uint32_t start = 0;
    uint32_t end = 0;
  };
  // Each once.
  std::vector<uint16_t> glyphs;
  std::vector<Piece> pieces;
  bool conflict = false;
};
GlyphUse glyph_use(std::span<const Glyph> glyphs, std::string_view text);

// The operators that place and show a run's glyphs, the part of `draw_glyphs` that depends only on
// the glyphs, the font and the size: a caller may keep it for runs it draws again.
std::string encode_glyph_run(float x, float y, std::span<const Glyph> glyphs, const Font& font, float size);

// The content of one page. Transforms, clips and pops nest: every push is undone by one pop.
class Surface {
 public:
  void push_transform(const Transform& t);
  void push_clip_path(const Path& path, FillRule rule);
  void pop();
  // A pattern, when given, paints instead of the colour.
  void set_fill(std::optional<Fill> fill, std::optional<PatternId> pattern = std::nullopt);
  void set_stroke(std::optional<Stroke> stroke, std::optional<PatternId> pattern = std::nullopt);
  void draw_path(const Path& path);
  // The glyphs from `start`, the pen moving by each advance; `text` is what they stand for.
  // `encoded` and `use`, when given, are `encode_glyph_run` and `glyph_use` of the same run, kept by
  // the caller; with both, `glyphs` are read only where the surface `validates`, and may be empty.
  void draw_glyphs(float x, float y, std::span<const Glyph> glyphs, const FontRef& font, std::string_view text,
                   float size, bool outlined, const std::string* encoded = nullptr, const GlyphUse* use = nullptr);
  // The image stretched over (0, 0) to (width, height), upright; nothing for an empty box.
  void draw_image(const ImageRef& image, float width, float height);
  // A form of the same document placed in the current space; an opacity below 1 applies to the
  // form as a whole (a group form composites its content first).
  void draw_form(FormId form, float opacity = 1);
  // Page `page` (from 0) of an embedded PDF stretched over (0, 0) to (width, height), upright:
  // `visible` (left, bottom, right, top in the page's units) is the part shown, turned clockwise
  // by `rotation` (0, 90, 180 or 270). Nothing shows for an empty box or an empty visible area.
  void draw_pdf_page(const EmbeddedPdfRef& pdf, uint64_t page, const std::array<double, 4>& visible, uint32_t rotation,
                     float width, float height);
  // The path's inside painted with the shading, its space mapped by `t` from the current one.
  void fill_shading(const Path& path, FillRule rule, ShadingId shading, const Transform& t, float opacity = 1);
  // What follows, until the matching pop, masked by a group form drawn in the current space: by
  // its luminosity, or by its alpha.
  void push_soft_mask(FormId mask, bool luminosity);
  // The span the writer attaches to anything it reports about what is drawn meanwhile.
  void set_location(uint64_t location) { m_location = location; }
  void reset_location() { m_location.reset(); }
  // A Span sequence for structure content, optionally in a language and with an alternative
  // text; ended by `end_tagged`.
  ContentId start_span(const std::optional<std::string>& lang, const std::optional<std::string>& alt = std::nullopt);
  // An Artifact sequence of the artifact type (0 header ... 11 other), with an optional box (left,
  // top, right, bottom from the page's top-left corner).
  void start_artifact(uint8_t type, const std::optional<std::array<float, 4>>& box);
  void end_tagged();
  // The page's marked-content numbers handed out so far and its sequences open.
  struct Marked {
    uint32_t mcids = 0;
    uint32_t open = 0;
    friend bool operator==(const Marked&, const Marked&) = default;
  };
  Marked marked() const;
  // Operators that the same sequences started and ended by the calls above wrote on an earlier
  // drawing of this page, from where this page stands now: the page then stands as that one did
  // after them, at `after` (what `marked` gave there). A caller keeps them to write the page's
  // tagging again without working it out.
  void write_marked(std::string_view ops, Marked after);
  // Ends the page's content; pushes and sequences still open are closed.
  void finish();
  // The document drawn into, where forms for this surface are made.
  Document& document() const { return *m_document; }
  // While `effects` is given, what this page's drawing does to the document is recorded there: its
  // runs are drawn without ActualText and leave the fonts' maps alone, which a `PageReplay` decides
  // and fills, so the document serves the record only. Null stops. A page's surface only.
  void record(PageEffects* effects);
  // The page's content so far.
  std::string_view content() const;
  // Whether the document checks a profile's rules on what is drawn.
  bool validates() const;

 private:
  friend class Document;
  friend class PageReplay;
  Surface(Document& document, size_t page, bool form, bool pattern = false)
      : m_document(&document), m_page(page), m_form(form), m_pattern(pattern) {}
  std::string& out();
  void write_color(const Color& color, bool stroke);
  void write_paint(const Color& color, const std::optional<PatternId>& pattern, bool stroke);
  void write_opacity(float fill, float stroke);

  Document* m_document;
  // A page index, or a form index for a form's surface.
  size_t m_page;
  bool m_form = false;
  // A tiling pattern's surface; `m_page` is its pattern index, and `m_form` holds too.
  bool m_pattern = false;
  size_t m_depth = 0;
  size_t m_marked = 0;
  std::optional<Fill> m_fill;
  std::optional<Stroke> m_stroke;
  std::optional<PatternId> m_fill_pattern, m_stroke_pattern;
  std::optional<uint64_t> m_location;
};

// Draws a recorded page (maybe of another document) onto a page's surface from what the recording
// drew from its start, `content`, in pieces between which the caller draws steps of its own: the
// fonts and opacities take this document's numbers, and a run gets ActualText when this
// document's earlier texts for its glyphs say so, as drawing the page here would give. Borrows the
// surface, the effects and the content for its life.
class PageReplay {
 public:
  // Does to the document what the recorded page did, apart from its content. With a memo (kept
  // with the recording, for its content alone), the pieces are drawn at `finish`; `steps` is how
  // many the caller will draw between them, room made once.
  PageReplay(Surface& surface, const PageEffects& effects, std::string_view content,
             ReplayMemo* memo = nullptr, size_t steps = 0);
  // Asks for what constructing a replay of `effects` reads, for a caller that will replay it next:
  // a kept page's record was last read an export ago, and its lists are out of cache. With a memo,
  // a replay mostly finds what it does in the memo, and reads little of the effects.
  static void prefetch(const PageEffects& effects, const ReplayMemo* memo = nullptr);
  // Draws the content from where the last piece ended up to `end`.
  void draw_to(size_t end);
  // What the steps' operators and where the pieces go between them hash to, which a memo's content
  // is kept by beside this document's numbers.
  using StepsKey = std::array<std::array<uint64_t, 2>, 2>;
  // Every piece at once, for a caller that kept what its steps wrote on an earlier drawing of the
  // recording: `written`, their operators back to back, and for each piece its end and how much of
  // `written` comes before it, as `draw_to` calls between the steps would have it. `key`, when given,
  // is `steps_key` of a replay of this recording that drew the same.
  void draw_all(std::string_view written, std::vector<std::pair<uint64_t, uint64_t>> pieces,
                const StepsKey* key = nullptr);
  // `draw_all` for a caller that keeps `written` and what makes the pieces until `finish`: with a
  // memo they are only made, and `written` only copied, when the memo does not hold the content,
  // which an export that draws a page as it drew it before finds.
  using MakePieces = void (*)(const void* context, std::vector<std::pair<uint64_t, uint64_t>>& into);
  void draw_all(std::string_view written, MakePieces pieces, const void* context, const StepsKey* key);
  // After the last piece: the pieces drawn between what the caller's steps wrote, or, when the
  // steps and this document's numbers are the memo's, its content. With a memo on a page, the
  // page holds that content by reference until it is compressed: `Surface::content` no longer
  // shows it.
  void finish();
  // With a memo, before `finish`: what the caller's steps wrote since the replay began, and each
  // piece so far as its end and how much of that came before it.
  std::string_view steps_written() const;
  const std::vector<std::pair<uint64_t, uint64_t>>& pieces() const { return m_pieces; }
  // After `finish` with a memo: what its steps and pieces hashed to.
  const StepsKey& steps_key() const { return m_steps_key; }
  // Before the first piece: the pieces are put together where the page is compressed, on
  // whichever thread compresses it, not by `finish` on the drawing one, unless a memo holds the
  // content. `owner` keeps the effects and the content alive until then. A page's surface only:
  // `Surface::content` then shows what the steps wrote alone, as with a memo.
  void assemble_later(std::shared_ptr<const void> owner);

 private:
  void draw_into(std::string& out, size_t end);

  Surface& m_surface;
  const PageEffects& m_effects;
  std::string_view m_content;
  // This document's number of each font and opacity of the page, and each run's ActualText (a
  // byte each: a page has hundreds of runs, and bits cost more to push and read) unless the page
  // decides them, as its summary says.
  std::vector<uint32_t> m_fonts, m_opacities;
  std::vector<uint8_t> m_actual;
  bool m_page_decides = false;
  // Per run, the further font of its face it is drawn in (UINT32_MAX: the page's own); empty when
  // every run keeps its font.
  std::vector<uint32_t> m_run_fonts;
  // With a memo: the hash of the numbers above, which its content is kept by.
  std::array<uint64_t, 2> m_numbers{};
  size_t m_at = 0, m_name = 0, m_run = 0;
  bool m_in_run = false;
  ReplayMemo* m_memo = nullptr;
  // With a memo: where the page's content stood at the start, and each piece put off, as its
  // end and the size the steps had written since the start before it.
  size_t m_base = 0;
  std::vector<std::pair<uint64_t, uint64_t>> m_pieces;
  // What `draw_all` put off with a memo: the steps' operators, and what makes the pieces.
  std::optional<std::string_view> m_written;
  MakePieces m_make_pieces = nullptr;
  const void* m_pieces_context = nullptr;
  std::optional<StepsKey> m_known;
  StepsKey m_steps_key{};
  // Set by `assemble_later`: the pieces are put off as with a memo, and `m_owner` goes with them.
  bool m_later = false;
  size_t m_steps = 0;
  std::shared_ptr<const void> m_owner;
};

class Document {
 public:
  explicit Document(Settings settings);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const Settings& settings() const { return m_settings; }

  // Starts a page; its surface draws until `finish`. Pages are numbered from 0 in start order.
  Surface start_page(PageSettings settings);
  size_t page_count() const;

  // A form over `bbox` (x0, y0, x1, y1 in the space it is placed in); its surface draws its
  // content until `finish`, before or after the form is placed. A group form is one transparency
  // group. Form surfaces take no tagged sequences.
  FormId add_form(std::array<float, 4> bbox, bool group);
  Surface form_surface(FormId form);
  // A shading; equal shadings share one object.
  ShadingId add_shading(Shading shading);
  // A pattern of the shading; `matrix` maps its space to the default space of the content that
  // paints with it (a page's, or a form's own space where the form is placed).
  PatternId add_shading_pattern(ShadingId shading, Transform matrix);
  // A coloured tiling pattern: the cell over `bbox` repeated every `xstep` and `ystep`, `matrix`
  // as above. Its surface draws the cell until `finish`.
  PatternId add_tiling(std::array<float, 4> bbox, float xstep, float ystep, Transform matrix);
  Surface pattern_surface(PatternId pattern);
  // Another tiling with the finished cell of `drawn` (its box, steps and content), placed by
  // `matrix`: a cell drawn once serves every placement.
  PatternId add_tiling_copy(PatternId drawn, Transform matrix);

  // Any name is taken; a name given twice fails the finish.
  std::shared_ptr<const NamedDestination> add_named_destination(NamedDestination dest);

  // A link annotation on a started page.
  void add_link(size_t page, LinkAnnotation link);
  // The same for an annotation that a leaf of the structure tree names by the returned id.
  AnnotationId add_tagged_link(size_t page, LinkAnnotation link);
  // Link annotations on a started page at once, after those it has, tagged or not, for a caller
  // that knows their places in the tree already.
  void add_links(size_t page, std::vector<LinkAnnotation> links);
  // A file carried in the document; false, and nothing added, when one of that name is there.
  bool embed_file(EmbeddedFile file);
  void set_outline(std::vector<OutlineItem> outline);
  void set_metadata(Metadata metadata);
  // The structure tree of a tagged document; its leaves name sequences the surfaces started.
  void set_tag_tree(TagTree tree);
  // The same, flattened already; no validating profile may need the tree itself. `location_of`
  // names a node's place in the source for errors, in place of the one the records hold.
  void set_structure(std::shared_ptr<const serial::StructureRecords> structure,
                     std::function<std::optional<uint64_t>(uint32_t node)> location_of);

  // The page of `surface`, finished, is drawn for good: its plain content leaves the document to be
  // compressed by `encode_queued`, or else with the rest. Nothing may draw into that page after it.
  void encode_page(const Surface& surface);
  // Compresses one page `encode_page` handed over, when more than `waiting` wait; false otherwise.
  // Any thread may call it, also while another draws, until `start_encoding`: a document so never
  // holds every page's plain content at once.
  bool encode_queued(size_t waiting = 0);
  // Compresses the page `encode_page` handed over last on the pool, without waiting for it: a page
  // drawn anew, whose compression would otherwise be left for `start_encoding` when nothing else
  // takes the queue, is so compressed while the rest are drawn. Only the drawing's thread may
  // call it.
  void encode_queued_soon();

  // Starts compressing the pages, forms and patterns and subsetting the fonts on the pool, once
  // the last of them is drawn: the caller resolves its tag tree and outline meanwhile. Nothing
  // may draw into the document after it; `finish` waits for it, or does it when not started.
  void start_encoding();

  // The file's bytes, or the first error.
  Result<std::vector<uint8_t>, WriterError> finish() &&;

  struct State;

 private:
  friend class Surface;
  friend class PageReplay;
  Settings m_settings;
  std::unique_ptr<State> m_state;
};

}  // namespace runel::pdf_writer
