#include "inline/box.h"

#include <string>
#include <vector>

#include "runel/layout/flow.h"
#include "runel/layout/modifiers.h"
#include "runel/layout/shaped_text.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/axes.h"

namespace runel {

namespace {

template <class T>
bool any_side(const Sides<T>& sides, auto&& set) {
  return set(sides.left) || set(sides.top) || set(sides.right) || set(sides.bottom);
}

// Names what the box asks for that its body-only layout leaves out, so that it is not lost
// silently; the sink keeps the warning once per box.
void warn_undrawn(Engine& engine, const Content& content, const BoxElem& box, StyleChain styles) {
  std::vector<std::string_view> parts;
  if (box.width_with(styles).kind() == Sizing::Kind::Rel || box.height_with(styles).is_custom()) parts.push_back("size");
  if (any_side(box.inset_with(styles), [](const std::optional<Rel<Length>>& side) { return side && !side->is_zero(); }))
    parts.push_back("inset");
  if (box.fill_with(styles)) parts.push_back("fill");
  if (any_side(box.stroke_with(styles), [](const std::optional<std::optional<Stroke>>& side) { return side && *side; }))
    parts.push_back("stroke");
  if (parts.empty()) return;
  std::string message = "the box's ";
  for (size_t i = 0; i < parts.size(); i++) {
    if (i > 0) message += i + 1 == parts.size() ? " and " : ", ";
    message += parts[i];
  }
  message += parts.size() == 1 ? " is not drawn yet" : " are not drawn yet";
  engine.sink.warn(CompilerDiagnostic::warning_at(content.span(), SharedString(message)));
}

}  // namespace

SourceResult<Frame> layout_inline_box(Engine& engine, const Content& box, const Locator& locator, StyleChain styles,
                                      Size region) {
  // TODO: boxes lay out with their size, inset, fill and stroke once box layout exists; until
  // then their body alone, and a warning names what is left out.
  const BoxElem& elem = unpack<BoxElem>(box);
  warn_undrawn(engine, box, elem, styles);
  std::optional<Content> body = elem.body_with(styles);
  Frame frame = RUNEL_TRY(layout_with_modifiers(styles, [&](StyleChain chain) {
    return flow::layout_frame(engine, body ? *body : Content::empty(), locator, chain,
                              SingleRegion{region, Axes<bool>::splat(false)});
  }));
  apply_baseline_shift(engine, frame, styles);
  return frame;
}

}  // namespace runel
