// The tag keys. What they read mirrors what building the tree (tags/tree/build.cpp), drawing it
// (tags/tree/mark.cpp, text.cpp, link.cpp) and resolving it read: a field read there must join them.
#include "page_tags.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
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
#include "runel/utils/shrink.h"
#include "tags/groups.h"

namespace runel::pdf_export {

namespace {

// The key's words, hashed at once: a page has thousands of steps.
struct Words {
  std::vector<uint64_t> w;
  void u(uint64_t v) { w.push_back(v); }
  void d(double v) { w.push_back(std::bit_cast<uint64_t>(v)); }
  void ptr(const void* p) { w.push_back(reinterpret_cast<uintptr_t>(p)); }
  void str(std::string_view s) {
    u(s.size());
    for (size_t i = 0; i < s.size(); i += 8) {
      uint64_t v = 0;
      std::memcpy(&v, s.data() + i, std::min<size_t>(8, s.size() - i));
      u(v);
    }
  }
  template <class Alt>
  void alt(const Alt& a) {
    u(a && *a ? 1 : 0);
    if (a && *a) str((*a)->view());
  }
};

// A start tag's element as the tree reads it. Kinds the tree reads nothing of but their kind (a
// paragraph, a list, strong text, and every kind it opens no group for) enter by their kind; those
// it reads a few fields of, by these; tables, grids, figures and decorations, whose contexts read
// much, by identity.
void put_element(Words& out, const Content& elem) {
  const ContentVtable& vtable = elem.vtable();
  out.ptr(&vtable);
  std::string_view type = vtable.type_name;
  StyleChain none;
  if (type == "ParElem") return;
  if (type == "ArtifactElem") {
    out.u(static_cast<uint8_t>(unpack<ArtifactElem>(elem).kind_with(none)));
  } else if (type == "LinkMarker") {
    const auto& alt = unpack<LinkMarker>(elem).alt;
    out.u(alt ? 1 : 0);
    if (alt) out.str(alt->view());
  } else if (type == "HeadingElem") {
    out.u(unpack<HeadingElem>(elem).resolve_level(none).get());
  } else if (type == "QuoteElem") {
    out.u(unpack<QuoteElem>(elem).block_with(none) ? 1 : 0);
  } else if (type == "RawElem") {
    out.u(unpack<RawElem>(elem).block_with(none) ? 1 : 0);
  } else if (type == "PlaceElem") {
    out.u(unpack<PlaceElem>(elem).float_with(none) ? 1 : 0);
  } else if (type == "PdfMarkerTag") {
    PdfMarkerTagKind kind = unpack<PdfMarkerTag>(elem).kind;
    out.u(static_cast<uint64_t>(kind.variant()) << 1 | (kind.flag() ? 1 : 0));
  } else if (type == "OutlineEntry") {
    out.u(unpack<OutlineEntry>(elem).level.get());
  } else if (type == "EquationElem") {
    const auto& equation = unpack<EquationElem>(elem);
    out.alt(equation.alt);
    out.u(equation.block_with(StyleChain{}) ? 1 : 0);
  } else if (type == "ImageElem") {
    out.alt(unpack<ImageElem>(elem).alt);
  } else if (type == "TableElem" || type == "GridElem" || type == "TableCell" || type == "GridCell" ||
             type == "FigureElem" || type == "HighlightElem" || type == "UnderlineElem" ||
             type == "OverlineElem" || type == "StrikeElem") {
    out.ptr(elem.raw_box());
  }
}

// A text as its marked sequence reads it: its language, and what its layout attributes read, the
// face and its metrics (held by the text) and the size. One word more after its step's.
void put_text(Words& out, const TextItem& text) {
  uint64_t& first = out.w.back();
  first |= static_cast<uint64_t>(static_cast<uint8_t>(text.lang.bytes[0])) << 16 |
           static_cast<uint64_t>(static_cast<uint8_t>(text.lang.bytes[1])) << 24 |
           static_cast<uint64_t>(static_cast<uint8_t>(text.lang.bytes[2])) << 32 |
           static_cast<uint64_t>(text.lang.len & 3) << 40 | static_cast<uint64_t>(text.region ? 1 : 0) << 42;
  if (text.region)
    first |= static_cast<uint64_t>(static_cast<uint8_t>(text.region->bytes[0])) << 48 |
             static_cast<uint64_t>(static_cast<uint8_t>(text.region->bytes[1])) << 56;
  const Font& font = text.font.font();
  out.ptr(font.data().as_slice().data());
  out.u(static_cast<uint64_t>(font.index()));
  out.d(text.size.to_raw());
  out.ptr(&text.font.metrics());
}

// Whether a link has a target depends on the document alone, apart from a position's page.
void put_link(Words& out, const Destination& dest) {
  out.u(static_cast<uint8_t>(dest.kind()));
  if (dest.kind() == Destination::Kind::Position) out.u(std::get<PagedPosition>(dest.value).page.get());
}

}  // namespace

// Each location's place among the distinct ones in the order they first came. Every export of a
// tagged document asks it of thousands, so it is a table of its own: open, at most half full, and
// with no erasing, where a general map spends most of the key's time.
class FirstPlaces {
 public:
  explicit FirstPlaces(size_t count) { make_room(std::bit_width(std::max<size_t>(2 * count, 16) - 1)); }

  uint32_t place(Location location) {
    // A key made page by page may outgrow the count it was told.
    if (2 * (size_t{m_count} + 1) > m_places.size()) grow();
    u128 raw = location.raw();
    size_t i = slot(raw);
    if (m_places[i] == kEmpty) {
      m_keys[i] = raw;
      m_places[i] = m_count;
      return m_count++;
    }
    return m_places[i];
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  void make_room(int bits) {
    m_bits = bits;
    m_keys.reset(new u128[size_t{1} << bits]);
    m_places.assign(size_t{1} << bits, kEmpty);
  }

  // Where `raw` is, or the empty slot it would take.
  size_t slot(u128 raw) const {
    size_t mask = m_places.size() - 1;
    uint64_t mixed = (static_cast<uint64_t>(raw) ^ static_cast<uint64_t>(raw >> 64)) * 0x9e3779b97f4a7c15ull;
    for (size_t i = static_cast<size_t>(mixed >> (64 - m_bits));; i = (i + 1) & mask)
      if (m_places[i] == kEmpty || m_keys[i] == raw) return i;
  }

  void grow() {
    std::unique_ptr<u128[]> keys = std::move(m_keys);
    std::vector<uint32_t> places = std::move(m_places);
    make_room(m_bits + 1);
    for (size_t i = 0; i < places.size(); ++i) {
      if (places[i] == kEmpty) continue;
      size_t at = slot(keys[i]);
      m_keys[at] = keys[i];
      m_places[at] = places[i];
    }
  }

  int m_bits = 0;
  std::unique_ptr<u128[]> m_keys;
  std::vector<uint32_t> m_places;
  uint32_t m_count = 0;
};

PageTagKey page_tag_key(const PageRecorder& recorder, const std::array<float, 2>& page_size) {
  PageTagKey out;
  absl::flat_hash_map<Location, uint32_t, tags::LocationKeyHash> places;
  auto place = [&](Location location) {
    auto [it, fresh] = places.try_emplace(location, static_cast<uint32_t>(out.locations.size()));
    if (fresh) out.locations.push_back(location);
    return it->second;
  };
  Words w;
  w.w.reserve(4 * recorder.tag_events.size() + 8 * recorder.steps.size() + 4);
  w.u(static_cast<uint64_t>(std::bit_cast<uint32_t>(page_size[0])) << 32 | std::bit_cast<uint32_t>(page_size[1]));
  w.u(recorder.tag_events.size());
  for (const tags::TagEvent& event : recorder.tag_events) {
    if (!event.tag) {
      w.u(event.placed ? 2 : 3);
      if (event.placed) w.u(static_cast<uint64_t>(place(event.placed->location)) << 8 | event.placed->mode);
    } else if (const Tag::Start* start = event.tag->as_start()) {
      const std::optional<Location>& location = start->elem.header().location;
      w.u(static_cast<uint64_t>(location ? place(*location) : UINT32_MAX) << 8);
      put_element(w, start->elem);
    } else {
      w.u(static_cast<uint64_t>(place(event.tag->as_end()->location())) << 8 | 1);
    }
  }
  w.u(recorder.steps.size());
  size_t link = 0;
  for (const KeptStep& step : recorder.steps) {
    w.u(static_cast<uint64_t>(step.kind) | static_cast<uint64_t>(step.artifact) << 8);
    if (step.kind == KeptStep::Kind::TextHook) put_text(w, *step.text);
    if (step.kind == KeptStep::Kind::Link && link < recorder.links.size()) put_link(w, *recorder.links[link++].dest);
  }
  std::array<uint64_t, 2> h = pw::serial::fold_hash(
      std::string_view(reinterpret_cast<const char*>(w.w.data()), w.w.size() * sizeof(uint64_t)));
  out.key = static_cast<u128>(h[1]) << 64 | h[0];
  shrink_exact(out.locations);
  return out;
}

DocumentTagKey::DocumentTagKey(const PagedDocument& document, const pw::Settings& settings, size_t pages,
                               size_t locations)
    : m_places(std::make_unique<FirstPlaces>(locations)) {
  m_head.write_u8(1);  // the layout of this key
  for (uint8_t v : {settings.ua, settings.pdfa, settings.version}) m_head.write_u8(v);
  for (bool v : {settings.tagged, settings.compress, settings.ascii_compatible, settings.pretty})
    m_head.write_u8(v ? 1 : 0);
  m_head.write_u8(document.info.locale.is_auto() ? 0 : 1);
  if (!document.info.locale.is_auto()) document.info.locale.custom_value().hash(m_head);
  m_head.write_length_prefix(pages);
  m_words.reserve(locations + 5 * pages);
}

DocumentTagKey::~DocumentTagKey() = default;

std::span<const uint32_t> DocumentTagKey::add(const PageTagKey& page) {
  size_t start = m_words.size();
  for (int shift = 0; shift < 128; shift += 32) m_words.push_back(static_cast<uint32_t>(page.key >> shift));
  m_words.push_back(static_cast<uint32_t>(page.locations.size()));
  for (Location location : page.locations) m_words.push_back(m_places->place(location));
  return std::span<const uint32_t>(m_words).subspan(start);
}

u128 DocumentTagKey::finish() const {
  StableHasher h = m_head;
  // Words hashed at once: a document names thousands of locations.
  h.write(m_words.data(), m_words.size() * sizeof(uint32_t));
  return h.finish128();
}

u128 document_tag_key(const PagedDocument& document, const pw::Settings& settings,
                      std::span<const PageTagKey* const> pages) {
  size_t total = 0;
  for (const PageTagKey* page : pages) total += page->locations.size();
  DocumentTagKey key(document, settings, pages.size(), total);
  for (const PageTagKey* page : pages) key.add(*page);
  return key.finish();
}

GuessCheck::GuessCheck(const PagedDocument& document, const pw::Settings& settings,
                       std::vector<const PageTagKey*> guessed, std::span<const uint32_t> words,
                       std::span<const uint32_t> ends)
    : m_document(document), m_settings(settings), m_guessed(std::move(guessed)), m_words(words), m_ends(ends) {}

GuessCheck::~GuessCheck() = default;

bool GuessCheck::names_renamed(const std::vector<Location>& locations) const {
  if (m_renamed.empty()) return false;
  for (Location location : locations) {
    if (!(m_renamed_bits >> (static_cast<uint64_t>(location.raw()) & 63) & 1)) continue;
    if (std::find(m_renamed.begin(), m_renamed.end(), location) != m_renamed.end()) return true;
  }
  return false;
}

const PageTagKey& GuessCheck::checked(size_t k) {
  while (m_differed_keyed < m_differed.size() && m_differed[m_differed_keyed].first < k) ++m_differed_keyed;
  if (m_differed_keyed < m_differed.size() && m_differed[m_differed_keyed].first == k)
    return m_differed[m_differed_keyed].second;
  return *m_guessed[k];
}

bool GuessCheck::found_in_pages_before(size_t j, size_t start, const PageTagKey& page) {
  std::span<const uint32_t> wanted = m_words.subspan(start, m_ends[j] - start);
  const size_t n = page.locations.size();
  if (wanted.size() != 5 + n || wanted[4] != n) return false;
  for (int w = 0; w < 4; ++w)
    if (wanted[w] != static_cast<uint32_t>(page.key >> (32 * w))) return false;
  // The pages before gave the guess's words, so their places are the guess's.
  for (; m_counted < j; ++m_counted) {
    size_t from = m_counted == 0 ? 0 : m_ends[m_counted - 1];
    if (from + 5 > m_ends[m_counted]) return false;
    for (size_t w = from + 5; w < m_ends[m_counted]; ++w) m_count = std::max(m_count, m_words[w] + 1);
  }
  absl::flat_hash_map<Location, uint32_t, tags::LocationKeyHash> index;
  index.reserve(n);
  // A bit per twelve bits of each location's hash: most locations of the pages before are told
  // apart from the page's without a lookup.
  std::array<uint64_t, 64> bits{};
  auto bit = [](Location location) {
    return static_cast<size_t>((tags::LocationKeyHash{}(location) * 0x9E3779B97F4A7C15ull) >> 52);
  };
  for (size_t i = 0; i < n; ++i) {
    index.emplace(page.locations[i], static_cast<uint32_t>(i));
    size_t b = bit(page.locations[i]);
    bits[b / 64] |= uint64_t{1} << (b % 64);
  }
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> found(n, kNone);
  size_t differed = 0;
  for (size_t k = 0; k < j; ++k) {
    const std::vector<Location>* locations = &m_guessed[k]->locations;
    for (; differed < m_differed.size() && m_differed[differed].first <= k; ++differed)
      if (m_differed[differed].first == k) locations = &m_differed[differed].second.locations;
    size_t from = (k == 0 ? 0 : m_ends[k - 1]) + 5;
    if (from + locations->size() != m_ends[k]) return false;
    for (size_t i = 0; i < locations->size(); ++i) {
      Location location = (*locations)[i];
      size_t b = bit(location);
      if (!(bits[b / 64] >> (b % 64) & 1)) continue;
      auto it = index.find(location);
      if (it != index.end() && found[it->second] == kNone) found[it->second] = m_words[from + i];
    }
  }
  uint32_t next_new = m_count;
  for (size_t i = 0; i < n; ++i) {
    uint32_t place = found[i] != kNone ? found[i] : next_new++;
    if (wanted[5 + i] != place) return false;
  }
  return true;
}

bool GuessCheck::next_fits(const PageTagKey& page) {
  constexpr size_t kSearches = 3;
  const size_t j = m_next++;
  if (j >= m_guessed.size() || j >= m_ends.size()) return false;
  const PageTagKey& then = *m_guessed[j];
  const bool same_locations = &page == &then || page.locations == then.locations;
  if (same_locations && page.key == then.key && !names_renamed(page.locations)) return true;
  const size_t start = j == 0 ? 0 : m_ends[j - 1];
  if (start > m_ends[j] || m_ends[j] > m_words.size()) return false;
  if (!m_key && m_searched < kSearches) {
    ++m_searched;
    if (!found_in_pages_before(j, start, page)) return false;
  } else {
    if (!m_key) m_key = std::make_unique<DocumentTagKey>(m_document, m_settings, m_guessed.size(), m_words.size());
    // The pages since the last one added gave the guess's words with the locations they were
    // checked with.
    for (; m_keyed < j; ++m_keyed) m_key->add(checked(m_keyed));
    std::span<const uint32_t> words = m_key->add(page);
    ++m_keyed;
    if (!std::equal(words.begin(), words.end(), m_words.begin() + start, m_words.begin() + m_ends[j])) return false;
  }
  // Equal words name as many locations.
  if (!same_locations) {
    for (size_t i = 0; i < page.locations.size(); ++i) {
      if (page.locations[i] == then.locations[i]) continue;
      for (Location location : {page.locations[i], then.locations[i]}) {
        m_renamed.push_back(location);
        m_renamed_bits |= uint64_t{1} << (static_cast<uint64_t>(location.raw()) & 63);
      }
    }
    // Only pages before the table is made are read as checked: the table has the others.
    if (!m_key) m_differed.emplace_back(j, page);
  }
  return true;
}

}  // namespace runel::pdf_export
