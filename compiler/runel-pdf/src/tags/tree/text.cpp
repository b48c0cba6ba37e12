// The layout attributes of a text run from the open attribute sources, cached per tag context.
#include <cmath>

#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/metrics.h"
#include "runel/library/text/text_item.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export::tags {

namespace {

// Walks the attribute sources open in the current tag context from innermost to outermost and
// folds them into one TextAttrs for a run. Strong and emphasis simply add up, while script,
// background and decoration keep the first value found, so the inner source wins. The context
// remembers only its latest result, under the key made here: the address of the font data, the
// font's index and the raw size, as script offsets and relative stroke widths depend on font and
// size.
AttrsKey attrs_key(const TextItem& text) {
  const Font& font = text.font.font();
  return AttrsKey{font.data().as_slice().data(), static_cast<uint32_t>(font.index()), text.size.to_raw()};
}

// A missing paint and one that is not a single solid colour both give no value; the fourth colour
// component is dropped.
std::optional<std::array<uint8_t, 3>> solid_rgb(const std::optional<Paint>& paint) {
  if (!paint) return std::nullopt;
  const Color* color = paint->solid();
  if (color == nullptr) return std::nullopt;
  auto c = color->to_rgb().to_vec4_u8();
  return std::array<uint8_t, 3>{c[0], c[1], c[2]};
}

Decoration decoration_of(AttrSource source, const Content& elem, const TextItem& text) {
  Decoration d;
  d.type = source == AttrSource::Underline ? 0 : source == AttrSource::Overline ? 1 : 2;
  StyleChain none;
  Smart<Stroke> stroke = source == AttrSource::Underline  ? unpack<UnderlineElem>(elem).stroke_with(none)
                         : source == AttrSource::Overline ? unpack<OverlineElem>(elem).stroke_with(none)
                                                          : unpack<StrikeElem>(elem).stroke_with(none);
  // An automatic stroke leaves colour and thickness at their defaults, so only the type is set.
  if (stroke.is_auto()) return d;
  const Stroke& s = stroke.custom_value();
  if (!s.paint.is_auto()) d.color = solid_rgb(s.paint.custom_value());
  if (!s.thickness.is_auto()) {
    // A relative thickness is resolved against the text size, and a result that is not finite
    // becomes 0.
    double raw = s.thickness.custom_value().at(text.size).to_raw();
    d.thickness = std::isfinite(raw) ? static_cast<float>(raw / 127.0) : 0.0f;
  }
  return d;
}

}  // namespace

TextAttrs text_attrs(Tagging& state, const TextItem& text) {
  TagContext& c = state.tag_contexts.back();
  AttrsKey key = attrs_key(text);
  // The key says nothing of the sources, so a hit relies on them being the same as when the entry
  // was stored.
  if (c.cache && c.cache->first == key) return c.cache->second;
  TextAttrs attrs;
  const Content* decorated = nullptr;
  float size = static_cast<float>(text.size.to_raw() / 127.0);
  for (size_t i = c.sources.size(); i-- > 0;) {
    const AttrSourceEntry& e = c.sources[i];
    switch (e.source) {
      case AttrSource::Strong: attrs.strong = true; break;
      case AttrSource::Emph: attrs.emph = true; break;
      case AttrSource::Super:
      case AttrSource::Sub: {
        if (attrs.script) break;
        bool super = e.source == AttrSource::Super;
        const auto& metrics = super ? text.font.metrics().superscript : text.font.metrics().subscript;
        // Without font metrics, a size of 10 gives an offset of 5 for superscript and -2 for
        // subscript.
        double offset = metrics ? metrics->vertical_offset.get() : (super ? 0.5 : -0.2);
        attrs.script = Script{size, static_cast<float>(offset * size)};
        break;
      }
      case AttrSource::Highlight:
        // A highlight whose fill is not solid leaves the background empty, so the next one outward
        // can still supply it.
        if (!attrs.background && e.elem) attrs.background = solid_rgb(unpack<HighlightElem>(*e.elem).fill_with({}));
        break;
      case AttrSource::Underline:
      case AttrSource::Overline:
      case AttrSource::Strike:
        // The innermost decoration wins; PDF/UA-1 has no way to write two.
        if (!e.elem) break;
        // Further out, only a different type is a conflict: an underline inside a strike (0
        // against 2) is one, two nested underlines are not.
        if (!attrs.decoration) {
          attrs.decoration = decoration_of(e.source, *e.elem, text);
          decorated = e.elem;
        } else if (attrs.decoration->type != decoration_of(e.source, *e.elem, text).type && state.profiles.ua &&
                   !state.decoration_conflict) {
          state.decoration_conflict = true;
          state.errors.push(CompilerDiagnostic::error_at_str(
              decorated->span(), "PDF/UA-1 error: cannot combine underline, overline, or strike"));
        }
        break;
    }
  }
  c.cache = std::pair{key, attrs};
  return attrs;
}

}  // namespace runel::pdf_export::tags
