// A page of start and end tags with text between them, for tests that build tag trees by hand:
// each element gets the next location. A test derives its own stream to add element shortcuts.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf_world.h"

namespace runel::pdf_test {

template <typename Self>
struct TagStream {
  Frame frame = Frame::hard(Size(Abs::pt(400), Abs::pt(400)));
  std::vector<uint64_t> open;
  uint64_t next = 1;

  Self& start(Content elem) {
    frame.push(Point(), FrameItem{Tag::start(std::move(elem).located(Location(u128{next})))});
    open.push_back(next++);
    return self();
  }
  Self& end() {
    uint64_t at = open.back();
    open.pop_back();
    frame.push(Point(), FrameItem{Tag::end(Location(u128{at}), at)});
    return self();
  }
  Self& text(std::string_view t) {
    frame.push(Point(Abs::zero(), Abs::pt(20)), FrameItem{*run(instance(libertinus(false)), t)});
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace runel::pdf_test
