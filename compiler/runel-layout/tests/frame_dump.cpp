/*
 * Walks a frame depth first and appends its text to one string, which dump_frame creates and
 * dump_into hands down by reference. Each frame writes its size, and its baseline if it has one,
 * then its items in stored order. A group writes its own line and then recurses into its frame, so
 * positions inside it are relative to that inner frame and are not added up.
 */
#include "frame_dump.h"

#include <fmt/format.h>

#include "runel/library/layout/destination.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"

namespace runel::layout_test {

namespace {

// A tiny negative such as -0.001 rounds to "-0.00". Dropping the sign keeps rounding noise from
// changing a golden file.
std::string pt(Abs value) {
  std::string text = fmt::format("{:.2f}", value.to_pt());
  return text == "-0.00" ? "0.00" : text;
}

std::string point(Point p) { return "(" + pt(p.x) + ", " + pt(p.y) + ")"; }
std::string size(Size s) { return pt(s.x) + " x " + pt(s.y); }

void dump_into(std::string& out, const Frame& frame, int depth) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent + "frame " + size(frame.size());
  if (frame.baseline()) out += " baseline " + pt(*frame.baseline());
  out += "\n";
  indent += "  ";
  for (const auto& [pos, item] : frame.items()) {
    switch (item.tag()) {
      case FrameItem::Kind::Group: {
        out += indent + "group at " + point(pos) + "\n";
        // Depth counts steps of two spaces. From a frame at depth 0 the group line is indented by
        // 2, its frame by 4 and that frame's items by 6.
        dump_into(out, item.as_group()->frame, depth + 2);
        break;
      }
      case FrameItem::Kind::Text: {
        const TextItem& text = *std::get<std::shared_ptr<const TextItem>>(item.value);
        const FontInfo& info = text.font.font().info();
        out += indent + fmt::format("text at {} {} {} {}pt width {} \"{}\" glyphs {}\n", point(pos), info.family,
                                    info.variant.weight.value, pt(text.size), pt(text.width()), text.text.view(),
                                    text.glyphs.size());
        break;
      }
      case FrameItem::Kind::Shape: out += indent + "shape at " + point(pos) + "\n"; break;
      case FrameItem::Kind::Image: out += indent + "image at " + point(pos) + "\n"; break;
      case FrameItem::Kind::Link: {
        out += indent + "link at " + point(pos) + " size " + size(std::get<LinkItem>(item.value).size) + "\n";
        break;
      }
      case FrameItem::Kind::Tag: {
        const Tag& tag = std::get<Tag>(item.value);
        out += indent + (tag.kind() == Tag::Kind::Start ? "start tag at " : "end tag at ") + point(pos) + "\n";
        break;
      }
    }
  }
}

}  // namespace

std::string dump_frame(const Frame& frame) {
  std::string out;
  dump_into(out, frame, 0);
  return out;
}

}  // namespace runel::layout_test
