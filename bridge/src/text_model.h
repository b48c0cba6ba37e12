// PageTextModel: where a page's text runs lie glyph by glyph, and where its links lie and lead,
// for selecting, copying and clicking over the drawn page. Built from the page's frames on every
// request (nothing is cached) and written as the JSON of runel_page_text_json.
//
// Plain values in page points (origin top-left, y down); the walk reads the frames only, so it
// runs outside `state_lock` on a document the caller keeps alive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runel {
class Frame;
class PagedIntrospector;
}  // namespace runel

namespace runel::bridge {

struct TextRun {
  std::string text;
  std::vector<double> cx;     // per glyph, the pen's distance from the run's origin
  std::vector<double> cw;     // per glyph, its advance
  std::vector<uint64_t> cc;   // per glyph, the UTF-16 offset of its cluster in `text`
  double x = 0, y = 0;        // the origin on the baseline
  double size = 0;            // the font size under the vertical scale
};

struct TextLink {
  std::optional<uint64_t> page;  // from 0, with `px` and `py`, for a position in the document
  std::optional<double> px, py;
  std::optional<std::string> url;
  double x = 0, y = 0, w = 0, h = 0;
};

struct PageTextModel {
  std::vector<TextRun> runs;
  std::vector<TextLink> links;
};

// The affine map from a frame's points to the page's: (a x + c y + tx, b x + d y + ty).
struct PageTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// Appends the frame's runs and links, nested groups through an explicit stack. Links to locations
// are looked up in `introspector` when given.
void text_model_collect(const Frame& frame, const PageTransform& transform, const PagedIntrospector* introspector,
                        std::vector<TextRun>& runs, std::vector<TextLink>& links);

// {"runs":[..],"links":[..]} with keys in their fixed order and no white space.
std::string text_model_json(const PageTextModel& model);

}  // namespace runel::bridge
