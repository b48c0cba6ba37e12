/*
 * Turns frames into text in two passes. The first walks the frames and their nested groups and
 * records which element starts at each location; the second writes the items, looking up link
 * targets in that map. Both entry points share the recursive writer, which appends to one string
 * and passes the indentation down by depth. Numbers go through one formatter, so that equal
 * layouts give equal text.
 */
#include "runel/test_support/frame_dump.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <span>

#include "runel/library/layout/destination.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"

namespace runel::test_support {

namespace {

constexpr size_t kGlyphsPerLine = 10;

// Small negative values round to "-0.00"; dropping the sign keeps -0.001 and 0.001 from giving
// different golden lines.
std::string num(double value) {
  std::string text = fmt::format("{:.2f}", value);
  return text == "-0.00" ? "0.00" : text;
}

std::string pt(Abs value) { return num(value.to_pt()); }
std::string point(Point p) { return "(" + pt(p.x) + ", " + pt(p.y) + ")"; }
std::string size(Size s) { return pt(s.x) + " x " + pt(s.y); }

std::string element(const Content& elem) {
  std::string out(elem.elem().name());
  if (elem.header().label) out += " <" + std::string(elem.header().label->resolve().as_str()) + ">";
  return out;
}

std::string stroke(const FixedStroke& s) {
  std::string out = " stroke " + pt(s.thickness) + "pt " + s.paint.repr().str();
  if (s.dash) out += " dashed";
  return out;
}

// The text in quotes, with quotes, backslashes and the characters that show nothing (controls,
// soft hyphens, zero-width and directional marks) escaped, so that a golden line shows them.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the UTF-8 sequence. The next line limits it to the bytes
    // left, so a sequence cut short at the end is not read past the text.
    size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    len = std::min(len, text.size() - i);
    uint32_t c = len == 1 ? lead : lead & (0x7F >> len);
    for (size_t k = 1; k < len; k++) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    bool invisible = c < 0x20 || c == 0x7F || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
                     (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
    if (c == '"' || c == '\\') out += '\\';
    if (invisible) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out += text.substr(i, len);
    }
    i += len;
  }
  return out + "\"";
}

// The elements of the start tags by location, so that a link to a location names its element.
using Elements = std::map<u128, std::string>;

// Descends into groups, so that a tag at any depth can be the target of a link. Start tags without
// a location are passed over.
void collect_elements(Elements& out, const Frame& frame) {
  for (const auto& [pos, item] : frame.items()) {
    if (const GroupItem* group = item.as_group()) collect_elements(out, group->frame);
    const Tag* tag = item.as_tag();
    if (tag == nullptr) continue;
    const Tag::Start* start = tag->as_start();
    if (start != nullptr && start->elem.header().location) {
      // `emplace` keeps the first element found when a location occurs again.
      out.emplace(start->elem.header().location->raw(), element(start->elem));
    }
  }
}

std::string destination(const Destination& dest, const Elements& elements) {
  switch (dest.kind()) {
    case Destination::Kind::Url: return "url \"" + std::string(std::get<SharedString>(dest.value).view()) + "\"";
    case Destination::Kind::Position: {
      const PagedPosition& position = std::get<PagedPosition>(dest.value);
      return "page " + std::to_string(position.page.get()) + " at " + point(position.point);
    }
    case Destination::Kind::Location: {
      auto found = elements.find(std::get<Location>(dest.value).raw());
      // The map holds only the start tags of the frames being dumped. When a single frame is
      // dumped, a link to an element elsewhere ends up here.
      return found == elements.end() ? "a location outside the frame" : found->second;
    }
  }
  return {};
}

void dump_text(std::string& out, const std::string& indent, Point pos, const TextItem& text) {
  const FontInfo& info = text.font.font().info();
  out += indent + fmt::format("text at {} {} {} {}pt width {} {}", point(pos), info.family, info.variant.weight.value,
                              pt(text.size), pt(text.width()), quoted(text.text.view()));
  // Plain black is the unmarked case and is left out; any other fill is written.
  if (!(text.fill == Paint(Color(ProcessColor::luma(0))))) out += " fill " + text.fill.repr().str();
  if (text.stroke()) out += stroke(*text.stroke());
  out += "\n";
  // The pen position adds up the advances in em and is scaled to the font size only when printed.
  // A glyph's own offset shifts its printed position but not the pen: with advances of 0.5 em at
  // 10pt and no offsets, the glyphs stand at 0, 5 and 10.
  Em x;
  TextItem::Advances advance = text.advances();
  for (size_t i = 0; i < text.glyphs.size(); i++) {
    const TextGlyph& glyph = text.glyphs[i];
    out += i % kGlyphsPerLine == 0 ? indent + "  glyphs" : "";
    out += fmt::format(" {}@{}", glyph.id, pt((x + text.offsets_of(i).x_offset).at(text.size)));
    x += advance[i];
    // A line ends after every tenth glyph and after the last one, so 12 glyphs give lines of 10
    // and 2, and 10 glyphs give one line with no empty line after it.
    if (i % kGlyphsPerLine == kGlyphsPerLine - 1 || i + 1 == text.glyphs.size()) out += "\n";
  }
}

void dump_shape(std::string& out, const std::string& indent, Point pos, const Shape& shape) {
  out += indent + "shape ";
  switch (shape.geometry.kind()) {
    case Geometry::Kind::Line: out += "line to " + point(std::get<Point>(shape.geometry.value)); break;
    case Geometry::Kind::Rect: out += "rect " + size(std::get<Size>(shape.geometry.value)); break;
    case Geometry::Kind::Curve:
      out += "curve [" + curve_path(*std::get<std::shared_ptr<const Curve>>(shape.geometry.value)) + "]";
      break;
  }
  out += " at " + point(pos);
  if (shape.fill) out += " fill " + shape.fill->repr().str();
  // The fill rule shows only together with a fill, and only when it is even-odd.
  if (shape.fill && shape.fill_rule == FillRule::EvenOdd) out += " even-odd";
  if (shape.stroke) out += stroke(*shape.stroke);
  out += "\n";
}

// Each depth is two spaces. Items stand one step inside their frame and a group's frame one step
// inside the group, hence `depth + 2`: a frame at column 0 has its groups at 2 and their frames at
// 4.
void dump_into(std::string& out, const Frame& frame, int depth, const Elements& elements) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent + "frame " + size(frame.size());
  if (frame.baseline()) out += " baseline " + pt(*frame.baseline());
  out += "\n";
  indent += "  ";
  for (const auto& [pos, item] : frame.items()) {
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const GroupItem& group = *item.as_group();
        out += indent + "group at " + point(pos);
        if (!group.transform.is_identity()) {
          const Transform& t = group.transform;
          // The four scale and skew factors are plain ratios; the two translations are lengths and
          // are written in points.
          out += fmt::format(" transform [{} {} {} {} {} {}]", num(t.sx.get()), num(t.ky.get()), num(t.kx.get()),
                             num(t.sy.get()), pt(t.tx), pt(t.ty));
        }
        if (group.clip) out += " clip [" + curve_path(*group.clip) + "]";
        if (group.label) out += " <" + std::string(group.label->resolve().as_str()) + ">";
        out += "\n";
        dump_into(out, group.frame, depth + 2, elements);
        break;
      }
      case FrameItem::Kind::Text:
        dump_text(out, indent, pos, *item.as_text());
        break;
      case FrameItem::Kind::Shape: dump_shape(out, indent, pos, *item.as_shape()); break;
      case FrameItem::Kind::Image:
        out += indent + "image " + size(item.as_image()->size) + " at " + point(pos) + "\n";
        break;
      case FrameItem::Kind::Link: {
        const LinkItem& link = *item.as_link();
        out += indent + "link " + size(link.size) + " at " + point(pos) + " to " + destination(*link.dest, elements) +
               "\n";
        break;
      }
      case FrameItem::Kind::Tag: {
        const Tag& tag = *item.as_tag();
        const Tag::Start* start = tag.as_start();
        out += indent + (start ? "start tag " + element(start->elem) : std::string("end tag")) + " at " + point(pos) +
               "\n";
        break;
      }
    }
  }
}

}  // namespace

std::string curve_path(const Curve& curve) {
  // Indexed by the numeric value of the item's kind, so the letters must stay in the order of that
  // enumeration.
  static constexpr char kLetters[] = {'M', 'L', 'C', 'Z'};
  std::string out;
  for (const CurveItem& item : curve.items) {
    if (!out.empty()) out += ' ';
    out += kLetters[static_cast<size_t>(item.kind)];
    for (size_t i = 0; i < item.point_count(); i++) out += " " + pt(item.points[i].x) + "," + pt(item.points[i].y);
  }
  return out;
}

std::string dump_frame(const Frame& frame) {
  // The elements are collected before anything is written, because a link can come before the tag
  // it points to.
  Elements elements;
  collect_elements(elements, frame);
  std::string out;
  dump_into(out, frame, 0, elements);
  return out;
}

std::string dump_pages(const PagedDocument& document) {
  Elements elements;
  // One map serves all pages, so that a link on one page can name an element on another.
  for (const Page& page : document.pages) collect_elements(elements, page.frame);
  std::string out;
  for (size_t i = 0; i < document.pages.size(); i++) {
    // The position in the document counts from 1; the page's own number is written beside it,
    // since the two can differ.
    out += "page " + std::to_string(i + 1) + " number " + std::to_string(document.pages[i].number) + "\n";
    dump_into(out, document.pages[i].frame, 0, elements);
  }
  return out;
}

}  // namespace runel::test_support
