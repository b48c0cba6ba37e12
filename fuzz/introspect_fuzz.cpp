// Fuzzes the paged introspector: the input becomes pages of nested groups (some attached to parent
// elements), start and end tags (some unpaired, some with the flag off) and labels. The
// introspector is built and every operation asked, for every location seen and a few never seen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/layout/introspect.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/layout/container.gen.h"

namespace {

using namespace runel;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool done() const { return m_pos >= m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Few locations, so that starts, ends, parents and queries meet.
Location loc_of(uint8_t b) { return Location(u128{1} + (b & 15)); }

Content elem_of(uint8_t b) {
  Content c = (b & 16) ? BlockElem::packed(Content::empty()) : SymbolElem::packed("x");
  if (b & 32) c = std::move(c).labelled(Label::from_name((b & 64) ? "a" : "b"));
  return std::move(c).located(loc_of(b));
}

// A frame read from the input; nesting is bounded only by the input's length.
Frame read_frame(Reader& in, std::vector<Location>& seen) {
  struct Open {
    Frame frame;
    std::optional<Location> parent;
  };
  std::vector<Open> open;
  open.push_back({Frame::soft(Size()), std::nullopt});
  while (!in.done()) {
    uint8_t op = in.byte();
    uint8_t arg = in.byte();
    Frame& frame = open.back().frame;
    const TagFlags flags{(op & 8) == 0, true};
    switch (op & 7) {
      case 0:
      case 1:
        seen.push_back(loc_of(arg));
        frame.push(Point(), FrameItem{Tag::start(elem_of(arg), flags)});
        break;
      case 2: frame.push(Point(), FrameItem{Tag::end(loc_of(arg), arg & 3, flags)}); break;
      case 3: open.push_back({Frame::soft(Size()), (arg & 1) ? std::optional(loc_of(arg >> 1)) : std::nullopt}); break;
      case 4:
      case 5: {
        if (open.size() == 1) break;
        Open done = std::move(open.back());
        open.pop_back();
        GroupItem group(std::move(done.frame));
        if (done.parent) group.parent = GroupParent{*done.parent};
        open.back().frame.push(Point(), FrameItem::group(std::move(group)));
        break;
      }
      case 6: return open.front().frame;
      default: break;
    }
  }
  // Close what is still open, innermost first.
  while (open.size() > 1) {
    Open done = std::move(open.back());
    open.pop_back();
    GroupItem group(std::move(done.frame));
    if (done.parent) group.parent = GroupParent{*done.parent};
    open.back().frame.push(Point(), FrameItem::group(std::move(group)));
  }
  return open.front().frame;
}

// Releases nested groups outside in, so that dropping deep frames costs no stack.
void release(Frame frame) {
  std::vector<Frame> pending{std::move(frame)};
  while (!pending.empty()) {
    Frame f = std::move(pending.back());
    pending.pop_back();
    for (const FrameEntry& entry : f.items()) {
      if (const GroupItem* g = entry.second.as_group()) pending.push_back(g->frame);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  std::vector<Page> pages;
  std::vector<Location> seen{Location(u128{999})};
  while (!in.done() && pages.size() < 8) {
    Page page;
    page.frame = read_frame(in, seen);
    pages.push_back(std::move(page));
  }
  {
    PagedIntrospector introspector = PagedIntrospector::new_(pages);
    const Selector syms = Selector::elem(SymbolElem::vtable());
    const Selector blocks = Selector::elem(BlockElem::vtable());
    const Label a = Label::from_name("a");
    for (Location l : seen) {
      LocatableSelector at = *LocatableSelector::from_selector(Selector::location(l));
      for (const Selector& s : {syms, Selector::any_of({syms, blocks}), Selector::all_of({syms, Selector::label(a)}),
                                syms.before(at, true), syms.after(at, false), syms.within(at),
                                Selector::any_of({syms, blocks}).within(*LocatableSelector::from_selector(Selector::any_of({Selector::location(l), Selector::location(loc_of(3))}))),
                                Selector::location(l)}) {
        (void)introspector.query(s);
        (void)introspector.query_first(s);
        (void)introspector.query_unique(s);
        (void)introspector.query_count_before(s, l);
      }
      (void)introspector.locator(l.raw() & 3, l);
      (void)introspector.page(l);
      (void)introspector.position(l);
      (void)introspector.page_numbering(l);
      (void)introspector.page_supplement(l);
      (void)introspector.link_anchor(l);
      (void)introspector.document(l);
      (void)introspector.path(l);
    }
    (void)introspector.query_label(a);
    (void)introspector.query_labelled();
    (void)introspector.label_count(a);
    (void)introspector.pages();
  }
  for (Page& page : pages) release(std::move(page.frame));
  return 0;
}
