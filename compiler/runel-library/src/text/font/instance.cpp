/*
 * Turns a Font and a requested variant, size and axis values into a shared FontInstance, and
 * answers metric questions about it. Font::instantiate looks the request up first; on a miss it
 * works out the final coordinates and looks those up, and only a second miss creates a HarfBuzz
 * font. Apart from the math constants and outline boxes, which are filled in on demand under their
 * own guards, an instance does not change once made. Measurements come in font units and are
 * scaled by units per em and size on the way out.
 */
#include "runel/library/text/font/font.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runel/memo/cache.h"
#include "runel/utils/hash.h"
#include "text/font/instance_cache.h"
#include "text/font/sfnt.h"

namespace runel {

namespace {
std::atomic<size_t> g_live_instances{0};
}  // namespace

// Aligned to cache lines, the count on one of its own: every copy of an instance on any thread
// writes that count, while shaping threads read `hb` and the metrics all the time.
struct alignas(64) FontInstance::Repr : FontInstance::Counted {
  alignas(64) Font font;
  hb_font_t* hb = nullptr;
  FontMetrics metrics;
  FontVariations coordinates;
  // Looked up once: advances are asked for per glyph.
  unsigned glyph_count = 0;
  bool has_hmtx = false;
  bool has_vmtx = false;
  // Written by whoever asks first: on a line apart from what is only read.
  alignas(64) mutable std::once_flag math_once;
  mutable std::optional<MathConstants> math;
  // Outline boxes as asked for: measuring a CFF outline runs its charstring, and math layout asks
  // for the same few glyphs in every equation.
  mutable std::mutex extents_lock;
  // Glyphs without an outline are stored as well, as an empty value, so they are not measured
  // again.
  mutable std::unordered_map<uint16_t, std::optional<GlyphExtents>> extents;

  // Takes over the caller's reference to `hb`, which the destructor gives back.
  Repr(Font font, hb_font_t* hb, FontVariations coordinates)
      : font(std::move(font)), hb(hb), metrics(FontMetrics::from_ttf(hb)), coordinates(std::move(coordinates)) {
    // Reads the member, since the parameter of the same name has been moved from.
    hb_face_t* face = this->font.ttf();
    glyph_count = hb_face_get_glyph_count(face);
    has_hmtx = sfnt::Table(face, "hmtx").present();
    has_vmtx = sfnt::Table(face, "vmtx").present();
    g_live_instances.fetch_add(1, std::memory_order_relaxed);
  }
  Repr(const Repr&) = delete;
  Repr& operator=(const Repr&) = delete;
  ~Repr() {
    hb_font_destroy(hb);
    g_live_instances.fetch_sub(1, std::memory_order_relaxed);
  }
};

namespace {

bool is_tag(const FontTag& tag, std::string_view text) { return tag.view() == text; }

// The two levels of instances: by request (variant, size, explicit axes) and by the coordinates a
// request resolves to, so that requests ending at the same coordinates share one instance. Keyed
// and untracked; never freed, so that instances outlive every static that may still hold one.
using InstanceCache = memo::Cache<FontInstance>;

InstanceCache& request_cache() {
  static auto* cache = new InstanceCache("font_instance_request");
  return *cache;
}

InstanceCache& coordinate_cache() {
  static auto* cache = new InstanceCache("font_instance_coordinates");
  return *cache;
}

// Derives coordinates from the variant, then lets explicit ones override them: a derived wght of
// 700 with an explicit 650 leaves 650 alone. The result is sorted by tag without repeats, so the
// order in which different axes were given does not split the coordinate cache.
FontVariations final_coordinates(const Font& font, FontVariant variant, Abs size, const FontVariations& variations) {
  FontVariations list = FontVariations::chain(FontVariations::resolve(font.info().axes, variant, size), variations);
  auto order = [](const std::pair<FontTag, float>& a, const std::pair<FontTag, float>& b) { return a.first.bytes < b.first.bytes; };
  // Must be stable: the merge below relies on explicit values staying behind derived ones with the
  // same tag.
  std::stable_sort(list.items.begin(), list.items.end(), order);
  // Of a run of equal tags the last entry stays: explicit values come after derived ones.
  std::vector<std::pair<FontTag, float>> merged;
  for (const auto& item : list.items) {
    if (!merged.empty() && merged.back().first == item.first) {
      merged.back() = item;
    } else {
      merged.push_back(item);
    }
  }
  list.items = std::move(merged);
  return list;
}

}  // namespace

// Both levels have to go, since an entry in either holds an instance.
void clear_font_instance_caches() {
  request_cache().evict(0);
  coordinate_cache().evict(0);
}

bool StandardAxes::knows(FontTag tag) {
  for (std::string_view axis : {"wght", "wdth", "ital", "slnt", "opsz"}) {
    if (tag.view() == axis) return true;
  }
  return false;
}

// Chooses axis values for the variant, limited to what the font offers. Axes the font lacks are
// left out, and so are ital and slnt for the normal style.
FontVariations FontVariations::resolve(std::span<const FontAxis> axes, const FontVariant& variant, Abs size) {
  const FontAxis* ital = nullptr;
  const FontAxis* opsz = nullptr;
  const FontAxis* slnt = nullptr;
  const FontAxis* wdth = nullptr;
  const FontAxis* wght = nullptr;
  for (const FontAxis& axis : axes) {
    if (is_tag(axis.tag, "ital")) ital = &axis;
    if (is_tag(axis.tag, "opsz")) opsz = &axis;
    if (is_tag(axis.tag, "slnt")) slnt = &axis;
    if (is_tag(axis.tag, "wdth")) wdth = &axis;
    if (is_tag(axis.tag, "wght")) wght = &axis;
  }
  auto tag = [](std::string_view text) { return FontTag{{text[0], text[1], text[2], text[3]}}; };
  auto clamp = [](float value, const FontAxis& axis) { return std::clamp(value, axis.minimum, axis.maximum); };
  FontVariations out;
  if (variant.style != FontStyle::Normal) {
    // Italic prefers ital; oblique takes ital only when there is no slnt axis.
    if (ital && (variant.style == FontStyle::Italic || !slnt)) {
      out.items.emplace_back(tag("ital"), clamp(1.0f, *ital));
    } else if (slnt) {
      // Goes to the end of the axis: -10 to 0 gives -10. The positive end serves only when there
      // is no negative side, and an axis stuck at 0 adds nothing.
      if (slnt->minimum < 0) {
        out.items.emplace_back(tag("slnt"), slnt->minimum);
      } else if (slnt->maximum > 0) {
        out.items.emplace_back(tag("slnt"), slnt->maximum);
      }
    }
  }
  if (wdth) {
    float ratio = static_cast<float>(variant.stretch.thousandths / 1000.0);
    // The axis counts in percent: 1125 thousandths become 112.5 before the limits apply.
    out.items.emplace_back(tag("wdth"), clamp(ratio * 100.0f, *wdth));
  }
  if (wght) out.items.emplace_back(tag("wght"), clamp(static_cast<float>(variant.weight.value), *wght));
  if (opsz) out.items.emplace_back(tag("opsz"), clamp(static_cast<float>(size.to_raw() / 127.0), *opsz));
  return out;
}

// Appends the explicit values last, the order final_coordinates needs for them to win.
FontVariations FontVariations::chain(FontVariations resolved, const FontVariations& explicit_) {
  resolved.items.insert(resolved.items.end(), explicit_.items.begin(), explicit_.items.end());
  return resolved;
}

// The request key has to cover whatever final_coordinates depends on, or different requests would
// share an instance. The second key covers the font and the final coordinates: sizes matter only
// through opsz, so a font without that axis gets one instance for all sizes.
FontInstance Font::instantiate(FontVariant variant, Abs size, const FontVariations& variations) const {
  StableHasher request;
  hash(request);
  request.write_u8(static_cast<uint8_t>(variant.style));
  request.write_u16(variant.weight.value);
  request.write_u16(variant.stretch.thousandths);
  size.hash(request);
  variations.hash(request);
  return request_cache().call(request.finish128(), [&] {
    FontVariations coordinates = final_coordinates(*this, variant, size, variations);
    StableHasher by_coordinates;
    hash(by_coordinates);
    coordinates.hash(by_coordinates);
    return coordinate_cache().call(by_coordinates.finish128(), [&] {
      hb_font_t* hb = hb_font_create(ttf());
      std::vector<hb_variation_t> settings;
      settings.reserve(coordinates.items.size());
      for (const auto& [tag, value] : coordinates.items) settings.push_back(hb_variation_t{sfnt::tag_of(tag), value});
      hb_font_set_variations(hb, settings.data(), static_cast<unsigned>(settings.size()));
      // The font is shared between threads from here on, so its settings must be in place before
      // this.
      hb_font_make_immutable(hb);
      return FontInstance(new FontInstance::Repr(*this, hb, std::move(coordinates)));
    });
  });
}

size_t FontInstance::live_count() { return g_live_instances.load(std::memory_order_relaxed); }

FontInstance::FontInstance(Repr* repr) : m_counted(repr) {}
// The cast holds because the constructor accepts nothing but a Repr.
const FontInstance::Repr* FontInstance::repr() const { return static_cast<const Repr*>(m_counted.get()); }
// Deletes as the full type, so that the destructor of Repr runs and frees the HarfBuzz font.
void FontInstance::destroy(Counted* counted) { delete static_cast<Repr*>(counted); }

const Font& FontInstance::font() const { return repr()->font; }
const FontMetrics& FontInstance::metrics() const { return repr()->metrics; }
hb_font_t* FontInstance::ttf() const { return repr()->hb; }
const FontVariations& FontInstance::coordinates() const { return repr()->coordinates; }

const MathConstants& FontInstance::math() const {
  // MathConstants::new_ gets this instance while the flag is being set, so it must not ask for
  // math() itself.
  std::call_once(repr()->math_once, [this] { repr()->math = MathConstants::new_(*this); });
  return *repr()->math;
}

std::optional<Em> FontInstance::x_advance(uint16_t glyph) const {
  // HarfBuzz would answer with a default advance in these cases; none tells the caller that the
  // font gives no value.
  if (glyph >= repr()->glyph_count || !repr()->has_hmtx) return std::nullopt;
  return Em(hb_font_get_glyph_h_advance(repr()->hb, glyph) / repr()->metrics.units_per_em);
}

std::optional<Em> FontInstance::y_advance(uint16_t glyph) const {
  if (glyph >= repr()->glyph_count || !repr()->has_vmtx) return std::nullopt;
  // HarfBuzz's y axis points up, so a downward advance comes negative.
  return Em(-hb_font_get_glyph_v_advance(repr()->hb, glyph) / repr()->metrics.units_per_em);
}

// The lock is not held while measuring, so a slow outline does not block other glyphs. Two threads
// may measure the same glyph at once; emplace then keeps the first entry, and both results are the
// same.
std::optional<GlyphExtents> FontInstance::outline_extents(uint16_t glyph) const {
  {
    std::lock_guard lock(repr()->extents_lock);
    if (auto it = repr()->extents.find(glyph); it != repr()->extents.end()) return it->second;
  }
  hb_glyph_extents_t extents{};
  std::optional<GlyphExtents> out;
  // An empty box, as of a space, counts as no outline.
  if (hb_font_get_glyph_extents(repr()->hb, glyph, &extents) && (extents.width != 0 || extents.height != 0)) {
    out = GlyphExtents{extents.x_bearing, extents.y_bearing, extents.width, extents.height};
  }
  std::lock_guard lock(repr()->extents_lock);
  repr()->extents.emplace(glyph, out);
  return out;
}

namespace {

// The outline box of the bounds glyph in font units: its top and bottom, or none.
std::optional<std::pair<double, double>> glyph_box(const FontInstance& font, const TextEdgeBounds& bounds) {
  const auto* glyph = std::get_if<TextEdgeBounds::Glyph>(&bounds.repr);
  if (!glyph) return std::nullopt;
  std::optional<GlyphExtents> extents = font.outline_extents(glyph->id);
  if (!extents) return std::nullopt;
  // HarfBuzz gives the height as negative, going down from the top: a bearing of 700 and a height
  // of -900 put the bottom at -200.
  return std::pair<double, double>(extents->y_bearing, extents->y_bearing + extents->height);
}

}  // namespace

Abs FontInstance::top_edge(TopEdgeMetric metric, Abs size, const TextEdgeBounds& bounds) const {
  const FontMetrics& m = metrics();
  switch (metric) {
    case TopEdgeMetric::Ascender: return m.ascender.at(size);
    case TopEdgeMetric::CapHeight: return m.cap_height.at(size);
    case TopEdgeMetric::XHeight: return m.x_height.at(size);
    case TopEdgeMetric::Baseline: return Abs::zero();
    case TopEdgeMetric::Bounds:
      // A box without a baseline stands on it with its full height. With height 10 and baseline 8
      // the top edge is 8 and the bottom edge 2; without a baseline they are 10 and 0.
      if (const auto* box = std::get_if<TextEdgeBounds::Box>(&bounds.repr)) return box->baseline.value_or(box->height);
      if (auto box = glyph_box(*this, bounds)) return Em(box->first / m.units_per_em).at(size);
      return Abs::zero();
  }
  return Abs::zero();
}

// Distances below the baseline come out positive, while glyph bottoms count upwards, hence the
// minus signs: a bottom of -200 with 1000 units per em is 2pt at size 10pt.
Abs FontInstance::bottom_edge(BottomEdgeMetric metric, Abs size, const TextEdgeBounds& bounds) const {
  const FontMetrics& m = metrics();
  switch (metric) {
    case BottomEdgeMetric::Baseline: return Abs::zero();
    case BottomEdgeMetric::Descender: return -m.descender.at(size);
    case BottomEdgeMetric::Bounds:
      if (const auto* box = std::get_if<TextEdgeBounds::Box>(&bounds.repr)) {
        return box->height - box->baseline.value_or(box->height);
      }
      if (auto box = glyph_box(*this, bounds)) return -Em(box->second / m.units_per_em).at(size);
      return Abs::zero();
  }
  return Abs::zero();
}

}  // namespace runel
