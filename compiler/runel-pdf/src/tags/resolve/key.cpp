// The key of what resolving the drawn state gives: every field the resolution and the contexts'
// finishing read, packed into words. An edit that leaves the structure alone (a letter changed in
// a paragraph) keeps the key, as text reaches the tree only through marked-content numbers.
#include <bit>
#include <string>

#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/utils/hash.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export::tags {

namespace {

// A field added to these must join the key.
static_assert(sizeof(Group) == 96, "hash the new field of Group in put_group");
static_assert(sizeof(pw::StructAttrs) == 328, "hash the new field of StructAttrs in Words::attrs");
static_assert(sizeof(TableCellRecord) == 168, "hash the new field of TableCellRecord in put_table");
static_assert(sizeof(TableCtx) == 96, "hash the new field of TableCtx in put_table");
static_assert(sizeof(FigureCtx) == 56, "hash the new field of FigureCtx in resolve_key");

// A flat stream of words in which anything of varying length is preceded by its count or by a
// presence word. Without these, neighbouring fields could trade words and different states would
// give the same stream.
struct Words {
  std::vector<uint32_t> w;
  std::vector<Content>& pinned;

  void u(uint32_t v) { w.push_back(v); }
  // Low half first: 2^32 + 5 is written as 5, 1.
  void u64(uint64_t v) {
    w.push_back(static_cast<uint32_t>(v));
    w.push_back(static_cast<uint32_t>(v >> 32));
  }
  // Written by bits, not by value: 0.0 and -0.0 differ, and a NaN matches the same NaN, which the
  // equality of `TextAttrs` would deny.
  void f(float v) { u(std::bit_cast<uint32_t>(v)); }
  void d(double v) { u64(std::bit_cast<uint64_t>(v)); }
  // The length comes first, then four bytes to a word, lowest byte first: "abcde" becomes 5,
  // 0x64636261, 0x65. The length tells padding from real zero bytes at the end, and the cast
  // through `uint8_t` stops a negative char from spreading into the higher bytes.
  void str(std::string_view s) {
    u(static_cast<uint32_t>(s.size()));
    for (size_t i = 0; i < s.size(); i += 4) {
      uint32_t v = 0;
      for (size_t k = 0; k < 4 && i + k < s.size(); ++k) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[i + k])) << (8 * k);
      u(v);
    }
  }
  template <class T, class F>
  void opt(const std::optional<T>& v, F&& write) {
    // The presence word separates an unset value (0) from one set to zero (1, 0).
    u(v.has_value());
    if (v) write(*v);
  }
  // One byte per channel, red lowest: {255, 128, 0} gives 0x80FF.
  void rgb(const std::array<uint8_t, 3>& c) { u(c[0] | c[1] << 8 | c[2] << 16); }
  void ids(const std::vector<uint32_t>& list) {
    u(static_cast<uint32_t>(list.size()));
    w.insert(w.end(), list.begin(), list.end());
  }
  // A content by its box: the caller holds it, so no other content takes the address.
  void content(const Content& c) {
    // This is identity, not equality: equal content in another box gives another key, which costs
    // a new resolution but never a wrong match.
    u64(reinterpret_cast<uintptr_t>(c.raw_box()));
    pinned.push_back(c);
  }
  void locale(const Locale& l) {
    // The three language bytes fill the low bytes and the length the top one, so a two-letter and
    // a three-letter code stay apart.
    u(static_cast<uint8_t>(l.lang.bytes[0]) | static_cast<uint8_t>(l.lang.bytes[1]) << 8 |
      static_cast<uint8_t>(l.lang.bytes[2]) << 16 | static_cast<uint32_t>(l.lang.len) << 24);
    opt(l.region, [&](const Region& r) { u(static_cast<uint8_t>(r.bytes[0]) | static_cast<uint8_t>(r.bytes[1]) << 8); });
  }
  void attrs(const pw::StructAttrs& a) {
    opt(a.alt, [&](const std::string& s) { str(s); });
    opt(a.title, [&](const std::string& s) { str(s); });
    u(a.placement_block);
    // The page and the four coordinates have a fixed number, so no count is needed.
    opt(a.bbox, [&](const auto& b) {
      u(b.first);
      for (float x : b.second) f(x);
    });
    opt(a.list_numbering, [&](uint8_t v) { u(v); });
    opt(a.line_height, [&](float v) { f(v); });
    opt(a.baseline_shift, [&](float v) { f(v); });
    opt(a.background_color, [&](const auto& c) { rgb(c); });
    opt(a.decoration_type, [&](uint8_t v) { u(v); });
    opt(a.decoration_color, [&](const auto& c) { rgb(c); });
    opt(a.decoration_thickness, [&](float v) { f(v); });
    opt(a.table_scope, [&](uint8_t v) { u(v); });
    // Each string brings its own length beside the list's count, so {"ab", "c"} and {"a", "bc"}
    // differ.
    opt(a.table_headers, [&](const std::vector<std::string>& list) {
      u(static_cast<uint32_t>(list.size()));
      for (const std::string& s : list) str(s);
    });
    opt(a.row_span, [&](uint32_t v) { u(v); });
    opt(a.col_span, [&](uint32_t v) { u(v); });
    opt(a.summary, [&](const std::string& s) { str(s); });
    // One byte per side; the last is widened before the shift, since a value of 128 or more would
    // not fit a signed int there.
    opt(a.border_style, [&](const auto& s) { u(s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24); });
    opt(a.border_thickness, [&](const auto& t) {
      for (float x : t) f(x);
    });
    opt(a.border_color, [&](const auto& cs) {
      for (const auto& c : cs) rgb(c);
    });
    opt(a.id, [&](const std::string& s) { str(s); });
  }
  void text_attrs(const TextAttrs& a) {
    opt(a.decoration, [&](const Decoration& dec) {
      opt(dec.thickness, [&](float v) { f(v); });
      opt(dec.color, [&](const auto& c) { rgb(c); });
      u(dec.type);
    });
    opt(a.script, [&](const Script& s) {
      f(s.line_height);
      f(s.baseline_shift);
    });
    opt(a.background, [&](const auto& c) { rgb(c); });
    // Strong is bit 0 and emph bit 1, so both together give 3.
    u(a.strong | a.emph << 1);
  }
  void cell_kind(const TableCellKind& k) {
    u(static_cast<uint32_t>(k.role) | static_cast<uint32_t>(k.scope) << 8);
    u(k.level);
  }
};

// Table sides share their strokes: hashed once per stroke met in a row.
struct StrokeHashes {
  const void* last = nullptr;
  u128 hash = 0;
  // A memory of one entry, keyed by the stroke's address: the sequence A, A, B, A hashes three
  // times. The result depends on the stroke's value alone, so equal strokes held apart still give
  // equal words.
  u128 of(const ResolvedStroke& stroke) {
    if (&*stroke == last) return hash;
    StableHasher h;
    stroke->hash(h);
    last = &*stroke;
    hash = h.finish128();
    return hash;
  }
};

void put_group(Words& out, const Groups& groups, const Group& g) {
  // Three small fields share a word: kind in the low byte, sub in the next, the continuation flag
  // at bit 16.
  out.u(static_cast<uint32_t>(g.kind) | static_cast<uint32_t>(g.sub) << 8 | static_cast<uint32_t>(g.continuation) << 16);
  out.u(g.parent);
  out.u(g.number);
  out.u(g.bbox);
  // The span names the element in errors alone, which `located` maps again each time: an edit
  // renumbers the spans of the element it changes.
  out.opt(g.lang, [&](const Locale& l) { out.locale(l); });
  // The resolution reads the element of these kinds alone, and these of its fields; a paragraph's
  // element changes with its text.
  if (g.elem && g.kind == GroupKind::Image) {
    const auto& alt = unpack<ImageElem>(*g.elem).alt;
    // An alt that is unset and one set to none both count as absent and write a single 0.
    out.opt(alt && *alt ? std::optional((*alt)->str()) : std::nullopt, [&](const std::string& s) { out.str(s); });
  } else if (g.elem && g.kind == GroupKind::Equation) {
    const auto& equation = unpack<EquationElem>(*g.elem);
    const auto& alt = equation.alt;
    out.opt(alt && *alt ? std::optional((*alt)->str()) : std::nullopt, [&](const std::string& s) { out.str(s); });
    // The empty style chain keeps surrounding styles out of the answer.
    out.u(equation.block_with(StyleChain{}));
  }
  out.u(static_cast<uint32_t>(g.children.size()));
  for (const GroupChild& child : g.children) {
    // The alternative's index goes before its payload, as group 4 and placeholder 4 would
    // otherwise look the same.
    out.u(static_cast<uint32_t>(child.index()));
    if (const auto* ref = std::get_if<GroupRef>(&child)) {
      out.u(ref->id);
    } else if (const auto* id = std::get_if<pw::ContentId>(&child)) {
      out.u(id->page);
      out.u(id->mcid);
    } else if (const auto* annot = std::get_if<AnnotationRef>(&child)) {
      out.u(annot->placeholder);
    } else {
      // The run is written out in place and its index left out, so the `runs` list needs no
      // section of its own and its numbering does not affect the key.
      const TextRun& run = groups.runs[std::get<TextRunRef>(child).index];
      out.text_attrs(run.attrs);
      out.u(static_cast<uint32_t>(run.ids.size()));
      for (const pw::ContentId& id : run.ids) {
        out.u(id.page);
        out.u(id.mcid);
      }
    }
  }
}

// Entries go in row-major order, which makes the position implicit: an unclaimed one writes its
// index alone, a spanned one adds its parent, a cell adds its whole record.
void put_table(Words& out, StrokeHashes& strokes, const TableCtx& t) {
  out.u(static_cast<uint32_t>(t.row_kinds.size()));
  for (const TableCellKind& k : t.row_kinds) out.cell_kind(k);
  out.u(static_cast<uint32_t>(t.entries.size()));
  for (const auto& entry : t.entries) {
    out.u(static_cast<uint32_t>(entry.index()));
    if (const auto* spanned = std::get_if<SpannedEntry>(&entry)) out.u(spanned->parent);
    const auto* cell = std::get_if<TableCellRecord>(&entry);
    if (!cell) continue;
    out.cell_kind(cell->kind);
    // The order of the sides is part of the layout: the same stroke on the left and on the top
    // must give different keys.
    for (const SideStroke* side : {&cell->sides.left, &cell->sides.top, &cell->sides.right, &cell->sides.bottom}) {
      out.u(side->priority);
      out.opt(side->stroke, [&](const ResolvedStroke& s) {
        u128 h = strokes.of(s);
        out.u64(static_cast<uint64_t>(h));
        out.u64(static_cast<uint64_t>(h >> 64));
      });
    }
    out.ids(cell->headers);
    out.opt(cell->fill, [&](const auto& c) { out.rgb(c); });
    for (uint32_t v : {cell->slot, cell->rowspan, cell->colspan, cell->x, cell->y, cell->group}) out.u(v);
  }
  out.u(t.width);
  out.opt(t.border_thickness, [&](float v) { out.f(v); });
  out.opt(t.border_color, [&](const auto& c) { out.rgb(c); });
  out.content(t.table);
  out.u(t.group);
  out.u(t.number);
}

}  // namespace

// Must run before the contexts are finished and tags are taken, since both change the state it
// reads. On success `pinned` gains the element of each table and figure; the key holds their
// addresses, so it stays meaningful only while those are kept. When it returns nothing, nothing
// has been pinned.
std::optional<u128> resolve_key(const Tagging& state, std::vector<Content>& pinned) {
  // A state that fails resolves to its errors, which are not kept.
  if (!state.errors.empty() || state.cursor + 1 != state.log.size() || state.break_cursor != state.breaks.size() ||
      state.logical_cursor != state.logical_children.size())
    return std::nullopt;
  Words out{{}, pinned};
  // Most children are runs of a few marked sequences.
  size_t estimate = 16 * state.groups.list.size();
  for (const Group& g : state.groups.list) estimate += 8 * g.children.size();
  out.w.reserve(estimate);
  out.u(1);  // the layout of these words
  out.u(state.profiles.ua);
  out.opt(state.profiles.pdfa, [&](PdfA p) { out.u(static_cast<uint32_t>(p)); });
  out.u(state.version);
  out.u(static_cast<uint32_t>(state.groups.list.size()));
  // A group's number is its place in the list, so it is not written; parents and children refer to
  // it by that number.
  for (const Group& g : state.groups.list) put_group(out, state.groups, g);
  out.u(static_cast<uint32_t>(state.groups.tags.size()));
  // An empty slot writes 0 rather than being skipped, so the tags after it keep their numbers.
  for (const std::optional<StandardTag>& tag : state.groups.tags)
    out.opt(tag, [&](const StandardTag& t) {
      out.u(static_cast<uint32_t>(t.kind) | static_cast<uint32_t>(t.level) << 16);
      out.attrs(*t.attrs);
    });
  const ElementContexts& c = state.contexts;
  out.u(static_cast<uint32_t>(c.bboxes.size()));
  for (const BBoxCtx& b : c.bboxes) {
    out.opt(b.page, [&](uint32_t p) { out.u(p); });
    // Corners go in as full doubles without rounding, so the smallest move of a box changes the
    // key.
    for (Abs v : {b.min.x, b.min.y, b.max.x, b.max.y}) out.d(v.to_raw());
    out.u(b.invalid);
  }
  // Shared by all tables, so a stroke that ends one table and begins the next is hashed once.
  StrokeHashes strokes;
  out.u(static_cast<uint32_t>(c.tables.size()));
  for (const TableCtx& t : c.tables) put_table(out, strokes, t);
  out.u(static_cast<uint32_t>(c.grids.size()));
  for (const GridCtx& g : c.grids) {
    out.u(static_cast<uint32_t>(g.entries.size()));
    for (const auto& entry : g.entries) {
      out.u(static_cast<uint32_t>(entry.index()));
      // A covered position writes the number it holds; a cell writes its spans, place and group.
      if (const auto* covered = std::get_if<uint32_t>(&entry)) out.u(*covered);
      if (const auto* cell = std::get_if<GridCellRecord>(&entry))
        for (uint32_t v : {cell->rowspan, cell->colspan, cell->x, cell->y, cell->group}) out.u(v);
    }
    out.u(g.width);
    out.u(g.group);
  }
  out.u(static_cast<uint32_t>(c.figures.size()));
  // The element goes in by address, as for tables, so a figure rebuilt in a new box changes the
  // key even when its captions and group stay the same.
  for (const FigureCtx& fig : c.figures) {
    out.content(fig.figure);
    out.ids(fig.captions);
    out.u(fig.group);
    out.u(static_cast<uint32_t>(fig.outcome));
  }
  out.u(static_cast<uint32_t>(c.lists.size()));
  for (const ListCtx& l : c.lists) {
    out.u(l.item_open);
    out.u(l.open_item);
  }
  out.u(static_cast<uint32_t>(c.outlines.size()));
  // The count before each stack keeps {1, 2}, {3} apart from {1}, {2, 3}.
  for (const OutlineCtx& o : c.outlines) out.ids(o.stack);
  out.u(static_cast<uint32_t>(state.placeholders.size()));
  // A placeholder still waiting for its annotation writes 0, so filling it later changes the key.
  for (const std::optional<pw::AnnotationId>& p : state.placeholders)
    out.opt(p, [&](const pw::AnnotationId& id) {
      out.u(id.page);
      out.u(id.index);
    });
  // The hash runs over the words as they lie in memory, so their byte order is the machine's own.
  std::array<uint64_t, 2> h = pw::serial::fold_hash(
      std::string_view(reinterpret_cast<const char*>(out.w.data()), out.w.size() * sizeof(uint32_t)));
  return static_cast<u128>(h[1]) << 64 | h[0];
}

}  // namespace runel::pdf_export::tags
