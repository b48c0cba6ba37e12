// The tag streams of the split-tag tests: tags and runs written down in reading order, with
// frames placed away from their elements, and the tree built from them under the profiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_world.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/place.gen.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test::split_tags {

namespace tg = ::runel::pdf_export::tags;

inline std::shared_ptr<const TextItem> text_run(std::string_view text) {
  return run(instance(libertinus(false)), text);
}

inline Content float_elem(uint64_t at) {
  PlaceElem place;
  place.float_ = true;
  return pack(std::move(place)).located(Location(u128{at}));
}

// Tags and runs written down in reading order; `frame_of` starts a frame placed elsewhere.
struct Stream {
  Frame page = Frame::hard(Size(Abs::pt(400), Abs::pt(400)));
  std::vector<Frame> nested;
  Abs y = Abs::pt(20);
  Frame& target() { return nested.empty() ? page : nested.back(); }
  Stream& s(std::string_view kind, uint64_t at) {
    target().push(Point(), FrameItem{Tag::start(kind == "float" ? float_elem(at) : tag_elem(kind, at))});
    return *this;
  }
  Stream& start(const Content& elem) {
    target().push(Point(), FrameItem{Tag::start(elem)});
    return *this;
  }
  Stream& e(uint64_t at) {
    target().push(Point(), FrameItem{Tag::end(Location(u128{at}), at)});
    return *this;
  }
  Stream& t(std::string_view text) {
    target().push(Point(Abs::pt(10), y), FrameItem{*text_run(text)});
    y += Abs::pt(14);
    return *this;
  }
  Stream& frame_of() {
    nested.push_back(Frame::soft(Size(Abs::pt(300), Abs::pt(40))));
    return *this;
  }
  // Closes the frame placed elsewhere, with its logical parent.
  Stream& placed(uint64_t parent, uint8_t mode = 0) {
    Frame inner = std::move(nested.back());
    nested.pop_back();
    inner.set_parent(GroupParent{Location(u128{parent}), mode});
    target().push_frame(Point(), std::move(inner));
    return *this;
  }
  PagedDocument document() const { return document_of({page_of(page)}); }
};

inline std::string first_message(const Diagnostics& errors) {
  return errors.empty() ? "" : std::string(errors[0].message.view());
}

inline PdfOptions tagged() { return PdfOptions::default_(); }

inline constexpr ProfileSet kUa{std::nullopt, true};

// Builds the tree under the profiles: the first error, or "".
inline std::string built_under(const PagedDocument& doc, ProfileSet profiles) {
  auto built = tg::build_tag_tree(doc, profiles, 3);
  if (built.is_err()) return first_message(built.error());
  return "";
}

}  // namespace runel::pdf_test::split_tags
