// The tag keys. What they read mirrors what building the tree (tags/tree/build.cpp), drawing it
// (tags/tree/mark.cpp, text.cpp, link.cpp) and resolving it read: a field read there must join them.
#include "page_tags.h"

#include <bit>
#include <string_view>

#include "absl/container/flat_hash_map.h"
#include "runel/layout/paged_document.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/metrics.h"
#include "runel/library/text/text_item.h"
#include "tags/groups.h"

namespace runel::pdf_export {

namespace {

void write_raw(StableHasher& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }

template <class Alt>
void put_alt(StableHasher& h, const Alt& alt) {
  h.write_u8(alt && *alt ? 1 : 0);
  if (alt && *alt) h.write_str((*alt)->view());
}

// A start tag's element as the tree reads it. Kinds the tree reads nothing of but their kind (a
// paragraph, a list, strong text, and every kind it opens no group for) enter by their kind; those
// it reads a few fields of, by these; tables, grids, figures and decorations, whose contexts read
// much, by identity.
void put_element(StableHasher& h, const Content& elem) {
  const ContentVtable& vtable = elem.vtable();
  h.write_usize(reinterpret_cast<uintptr_t>(&vtable));
  std::string_view type = vtable.type_name;
  StyleChain none;
  if (type == "ArtifactElem") {
    h.write_u8(static_cast<uint8_t>(unpack<ArtifactElem>(elem).kind_with(none)));
  } else if (type == "LinkMarker") {
    const auto& alt = unpack<LinkMarker>(elem).alt;
    h.write_u8(alt ? 1 : 0);
    if (alt) h.write_str(alt->view());
  } else if (type == "HeadingElem") {
    h.write_u64(unpack<HeadingElem>(elem).resolve_level(none).get());
  } else if (type == "QuoteElem") {
    h.write_u8(unpack<QuoteElem>(elem).block_with(none) ? 1 : 0);
  } else if (type == "RawElem") {
    h.write_u8(unpack<RawElem>(elem).block_with(none) ? 1 : 0);
  } else if (type == "PlaceElem") {
    h.write_u8(unpack<PlaceElem>(elem).float_with(none) ? 1 : 0);
  } else if (type == "PdfMarkerTag") {
    unpack<PdfMarkerTag>(elem).kind.hash(h);
  } else if (type == "OutlineEntry") {
    h.write_u64(unpack<OutlineEntry>(elem).level.get());
  } else if (type == "EquationElem") {
    const auto& equation = unpack<EquationElem>(elem);
    put_alt(h, equation.alt);
    h.write_u8(equation.block_with(StyleChain{}) ? 1 : 0);
  } else if (type == "ImageElem") {
    put_alt(h, unpack<ImageElem>(elem).alt);
  } else if (type == "TableElem" || type == "GridElem" || type == "TableCell" || type == "GridCell" ||
             type == "FigureElem" || type == "HighlightElem" || type == "UnderlineElem" ||
             type == "OverlineElem" || type == "StrikeElem") {
    h.write_usize(reinterpret_cast<uintptr_t>(elem.raw_box()));
  }
}

// A text as its marked sequence reads it: its language, and what its layout attributes read, the
// face (held by the text), the size and the script offsets.
void put_text(StableHasher& h, const TextItem& text) {
  Locale{text.lang, text.region}.hash(h);
  const Font& font = text.font.font();
  h.write_usize(reinterpret_cast<uintptr_t>(font.data().as_slice().data()));
  h.write_u32(static_cast<uint32_t>(font.index()));
  write_raw(h, text.size.to_raw());
  for (const auto* script : {&text.font.metrics().superscript, &text.font.metrics().subscript}) {
    h.write_u8(script->has_value() ? 1 : 0);
    if (*script) write_raw(h, (*script)->vertical_offset.get());
  }
}

// Whether a link has a target depends on the document alone, apart from a position's page.
void put_link(StableHasher& h, const Destination& dest) {
  h.write_u8(static_cast<uint8_t>(dest.kind()));
  if (dest.kind() == Destination::Kind::Position) h.write_u64(std::get<PagedPosition>(dest.value).page.get());
}

}  // namespace

PageTagKey page_tag_key(const PageRecorder& recorder, const std::array<float, 2>& page_size) {
  PageTagKey out;
  absl::flat_hash_map<Location, uint32_t, tags::LocationKeyHash> places;
  auto place = [&](Location location) {
    auto [it, fresh] = places.try_emplace(location, static_cast<uint32_t>(out.locations.size()));
    if (fresh) out.locations.push_back(location);
    return it->second;
  };
  StableHasher h;
  h.write_u32(std::bit_cast<uint32_t>(page_size[0]));
  h.write_u32(std::bit_cast<uint32_t>(page_size[1]));
  h.write_length_prefix(recorder.tag_events.size());
  for (const tags::TagEvent& event : recorder.tag_events) {
    if (!event.tag) {
      h.write_u8(event.placed ? 2 : 3);
      if (event.placed) {
        h.write_u32(place(event.placed->location));
        h.write_u8(event.placed->mode);
      }
    } else if (const Tag::Start* start = event.tag->as_start()) {
      h.write_u8(0);
      put_element(h, start->elem);
      const std::optional<Location>& location = start->elem.header().location;
      h.write_u32(location ? place(*location) : UINT32_MAX);
    } else {
      h.write_u8(1);
      h.write_u32(place(event.tag->as_end()->location));
    }
  }
  h.write_length_prefix(recorder.steps.size());
  size_t link = 0;
  for (const KeptStep& step : recorder.steps) {
    h.write_u8(static_cast<uint8_t>(step.kind));
    if (step.kind == KeptStep::Kind::ShapeHook) h.write_u8(step.artifact);
    if (step.kind == KeptStep::Kind::TextHook) put_text(h, *step.text);
    if (step.kind == KeptStep::Kind::Link && link < recorder.links.size()) put_link(h, *recorder.links[link++].dest);
  }
  out.key = h.finish128();
  out.locations.shrink_to_fit();
  return out;
}

u128 document_tag_key(const PagedDocument& document, const pw::Settings& settings,
                      std::span<const PageTagKey* const> pages) {
  StableHasher h;
  h.write_u8(1);  // the layout of this key
  for (uint8_t v : {settings.ua, settings.pdfa, settings.version}) h.write_u8(v);
  for (bool v : {settings.tagged, settings.compress, settings.ascii_compatible, settings.pretty}) h.write_u8(v ? 1 : 0);
  h.write_u8(document.info.locale.is_auto() ? 0 : 1);
  if (!document.info.locale.is_auto()) document.info.locale.custom_value().hash(h);
  h.write_length_prefix(pages.size());
  size_t total = 0;
  for (const PageTagKey* page : pages) total += page->locations.size();
  absl::flat_hash_map<Location, uint32_t, tags::LocationKeyHash> places;
  places.reserve(total);
  // Words hashed at once: a document names thousands of locations.
  std::vector<uint32_t> words;
  words.reserve(total + 5 * pages.size());
  for (const PageTagKey* page : pages) {
    for (int shift = 0; shift < 128; shift += 32) words.push_back(static_cast<uint32_t>(page->key >> shift));
    words.push_back(static_cast<uint32_t>(page->locations.size()));
    for (Location location : page->locations)
      words.push_back(places.try_emplace(location, static_cast<uint32_t>(places.size())).first->second);
  }
  h.write(words.data(), words.size() * sizeof(uint32_t));
  return h.finish128();
}

}  // namespace runel::pdf_export
