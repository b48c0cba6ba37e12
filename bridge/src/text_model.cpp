/*
 * Turns one page's frame tree into JSON that says where its text and links lie.
 * runel_page_text_json takes a shared hold on the document under the state lock, lets the lock go,
 * and hands the page's frame to text_model_collect. That walk keeps its own stack and carries the
 * transform that leads from the current frame to the page, so text_run and text_link can give
 * their results in page points at once. text_model_json then writes the filled model in one pass.
 */
#include "text_model.h"

#include <cmath>
#include <span>

#include "arena.h"
#include "c_results.h"
#include "runel/formats/json.h"
#include "runel/layout/introspect.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel_bridge.h"
#include "runel/utils/utf8.h"

namespace runel::bridge {

namespace {

struct PagePoint {
  double x, y;
};

PagePoint apply(const PageTransform& m, double x, double y) { return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty}; }

// 127 raw units make one point, so a raw length of 1270 gives 10.0.
double in_points(Abs length) { return length.to_raw() / 127.0; }

// Composes three steps, innermost first: the group's own transform, the shift to the group's place
// (x, y) in its parent, then the parent's map `m`. With `m` the identity, a group at (10, 20) and
// a scale of 2, the inner point (3, 4) lands at (16, 28). Swapping the order would scale the
// group's place as well.
PageTransform then_group(const PageTransform& m, const Transform& g, double x, double y) {
  double sx = g.sx.get(), ky = g.ky.get(), kx = g.kx.get(), sy = g.sy.get();
  PagePoint t = apply(m, in_points(g.tx) + x, in_points(g.ty) + y);
  return PageTransform{m.a * sx + m.c * ky, m.b * sx + m.d * ky, m.a * kx + m.c * sy, m.b * kx + m.d * sy, t.x, t.y};
}

TextRun text_run(const PageTransform& m, double x, double y, const TextItem& text) {
  TextRun run;
  run.text = std::string(text.text.view());
  // The lengths of the mapped unit vectors, so a rotation leaves them alone: a quarter turn has a
  // = 0 and b = 1, and scale_x is still 1.
  double scale_x = std::sqrt(m.a * m.a + m.b * m.b);
  double scale_y = std::sqrt(m.c * m.c + m.d * m.d);
  PagePoint origin = apply(m, x, y);
  run.x = origin.x;
  run.y = origin.y;
  run.size = in_points(text.size) * scale_y;
  // Clusters mostly come in text order, so the UTF-16 count walks on from the last one and starts
  // over only when a cluster lies before it.
  std::string_view chars = run.text;
  size_t byte = 0;
  uint64_t units = 0;
  // `byte` and `units` live across calls and move together. For clusters at bytes 0, 2 and 6 of a
  // text with a two-byte character, a four-byte one and a letter, the answers are 0, 1 and 3.
  // Clusters in falling order restart the count each time.
  auto units_before = [&](size_t target) {
    if (target < byte) byte = 0, units = 0;
    while (byte < target) {
      size_t width = utf8_char_width(static_cast<unsigned char>(chars[byte]));
      units += width == 4 ? 2 : 1;
      byte += width;
    }
    return units;
  };
  run.cx.reserve(text.glyphs.size());
  run.cw.reserve(text.glyphs.size());
  run.cc.reserve(text.glyphs.size());
  double pen = 0;
  TextItem::Advances advances = text.advances();
  for (size_t i = 0; i < text.glyphs.size(); i++) {
    const TextGlyph& glyph = text.glyphs[i];
    // Em::at counts a product that is not finite as 0.
    double advance = in_points(advances[i].at(text.size));
    // The pen itself stays unscaled and the scale is applied on output. With scale_x 2 and
    // advances 5 and 6, cx is 0, 10 and cw is 10, 12.
    run.cx.push_back(scale_x * pen);
    run.cw.push_back(scale_x * advance);
    // A cluster start past the text counts as its end, which keeps the walk inside `chars`.
    run.cc.push_back(units_before(std::min<size_t>(glyph.range.start, chars.size())));
    pen += advance;
  }
  return run;
}

TextLink text_link(const PageTransform& m, double x, double y, const LinkItem& link,
                   const PagedIntrospector* introspector) {
  PagePoint p1 = apply(m, x, y);
  PagePoint p2 = apply(m, x + in_points(link.size.x), y + in_points(link.size.y));
  // fmin gives the other value when one is not a number.
  TextLink out;
  // A transform that mirrors can put the second corner left of or above the first, so the smaller
  // coordinate is taken and the extent is made positive.
  out.x = std::fmin(p1.x, p2.x);
  out.y = std::fmin(p1.y, p2.y);
  out.w = std::fabs(p2.x - p1.x);
  out.h = std::fabs(p2.y - p1.y);
  // A link without a destination still yields its box; text_model_json then writes just the four
  // box keys.
  if (!link.dest) return out;
  std::optional<PagedPosition> target;
  switch (link.dest->kind()) {
    case Destination::Kind::Url:
      out.url = std::string(std::get<SharedString>(link.dest->value).view());
      return out;
    case Destination::Kind::Position:
      target = std::get<PagedPosition>(link.dest->value);
      break;
    case Destination::Kind::Location:
      // Without an introspector `target` stays empty, and the link is reported with its box alone.
      if (introspector) target = introspector->paged_position(std::get<Location>(link.dest->value));
      break;
  }
  if (target) {
    // Document positions count pages from 1, the model from 0: page 3 becomes 2, the number
    // runel_page_text_json takes for that page.
    out.page = target->page.get() - 1;
    out.px = in_points(target->point.x);
    out.py = in_points(target->point.y);
  }
  return out;
}

void numbers(formats::JsonWriter& json, const std::vector<double>& values) {
  json.begin_seq(values.size());
  for (double value : values) json.float64(value);
  json.end_seq();
}

}  // namespace

void text_model_collect(const Frame& frame, const PageTransform& transform, const PagedIntrospector* introspector,
                        std::vector<TextRun>& runs, std::vector<TextLink>& links) {
  // One frame being walked: its entries, the next one to visit and its map to the page. The span
  // borrows from the frame, which must stay alive for the whole walk.
  struct Level {
    std::span<const FrameEntry> items;
    size_t next;
    PageTransform m;
  };
  std::vector<Level> stack{{frame.items(), 0, transform}};
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.items.size()) {
      stack.pop_back();
      continue;
    }
    // `next` moves on before a group is pushed, because push_back may move the stack's storage and
    // leave `top` dangling. `pos` and `item` refer to the frame's entries and are not affected.
    // Once the group's level is popped, the parent goes on with the entry after it, so runs come
    // out in frame order.
    const auto& [pos, item] = top.items[top.next++];
    double x = in_points(pos.x), y = in_points(pos.y);
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        // Clips are ignored: text hidden by one can still be selected.
        const GroupItem& group = *item.as_group();
        PageTransform inner = then_group(top.m, group.transform, x, y);
        stack.push_back({group.frame.items(), 0, inner});
        break;
      }
      case FrameItem::Kind::Text: {
        const TextItem& text = *item.as_text();
        // A text item without glyphs has nothing to place and gives no run.
        if (!text.glyphs.empty()) runs.push_back(text_run(top.m, x, y, text));
        break;
      }
      case FrameItem::Kind::Link:
        links.push_back(text_link(top.m, x, y, *item.as_link(), introspector));
        break;
      case FrameItem::Kind::Shape:
      case FrameItem::Kind::Image:
      case FrameItem::Kind::Tag:
        break;
    }
  }
}

std::string text_model_json(const PageTextModel& model) {
  // Positions are often whole points; the app reads every number as a double.
  formats::JsonWriter json(false, formats::JsonWriter::WholeFloats::Bare);
  // About what a run, a glyph's three numbers and a link take, so the text grows once or twice.
  size_t glyphs = 0;
  for (const TextRun& run : model.runs) glyphs += run.cx.size();
  // An estimate, not a limit: 10 runs with 200 glyphs between them and 2 links reserve 128 + 960 +
  // 9600 + 192 = 10880 bytes.
  json.reserve(128 + model.runs.size() * 96 + glyphs * 48 + model.links.size() * 96);
  json.begin_map(2);
  json.key("runs");
  json.begin_seq(model.runs.size());
  for (const TextRun& run : model.runs) {
    // The count must match the keys written below; a new key for runs has to raise it.
    json.begin_map(7);
    json.key("x");
    json.float64(run.x);
    json.key("y");
    json.float64(run.y);
    json.key("size");
    json.float64(run.size);
    json.key("text");
    json.text(run.text);
    json.key("cx");
    numbers(json, run.cx);
    json.key("cw");
    numbers(json, run.cw);
    json.key("cc");
    json.begin_seq(run.cc.size());
    for (uint64_t start : run.cc) json.unsigned_int(start);
    json.end_seq();
    json.end_map();
  }
  json.end_seq();
  json.key("links");
  json.begin_seq(model.links.size());
  for (const TextLink& link : model.links) {
    // The number of keys varies: four for the box, one more for a URL, three more for a position.
    json.begin_map(std::nullopt);
    json.key("x");
    json.float64(link.x);
    json.key("y");
    json.float64(link.y);
    json.key("w");
    json.float64(link.w);
    json.key("h");
    json.float64(link.h);
    if (link.url) {
      json.key("url");
      json.text(*link.url);
    }
    if (link.page) {
      json.key("page");
      json.unsigned_int(*link.page);
      json.key("px");
      json.float64(link.px.value_or(0));
      json.key("py");
      json.float64(link.py.value_or(0));
    }
    json.end_map();
  }
  json.end_seq();
  json.end_map();
  return std::move(json).take();
}

}  // namespace runel::bridge

extern "C" char* runel_page_text_json(size_t page) noexcept {
  namespace bridge = runel::bridge;
  std::shared_ptr<const runel::PagedDocument> document;
  {
    bridge::StateAccess access = bridge::lock_state();
    // The shared pointer keeps this document alive after the lock is gone, even if the state takes
    // up another one during the walk.
    document = access.state.document;
  }
  // No document yet, or a page index at or past the page count, gives null instead of JSON.
  if (!document || page >= document->pages.size()) return nullptr;
  bridge::PageTextModel model;
  bridge::text_model_collect(document->pages[page].frame, bridge::PageTransform{}, document->introspector.get(),
                             model.runs, model.links);
  return bridge::c_text(bridge::text_model_json(model));
}
