// Regions: the sequence of regions a breaking layout fills, in order.
//
// The first region is `size` (its width is shared by all regions, its height is what remains on
// the current page or column); the backlog's heights follow, then `last` repeats without end, if
// present. A small value that borrows the backlog: the storage behind it must outlive every copy
// and every iteration. Copy it freely; share it across threads only while that storage is not
// written.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <span>
#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/size.h"

namespace runel {

class RegionsIter;

// One region of a layout that does not break: its size, and per axis whether the content must fill
// it. (`Region` is the text's region code.)
struct LayoutRegion {
  Size size;
  Axes<bool> expand;
};

struct Regions {
  // Width and remaining height of the first region.
  Size size;
  // The first region's full height, kept for the flow layout; nothing here reads it.
  Abs full;
  // Per axis, whether the content must fill the region instead of shrinking to fit.
  Axes<bool> expand;
  // Heights of the regions after the first one; borrowed from the creator.
  std::span<const Abs> backlog;
  // Height of the region that follows the backlog and repeats forever.
  std::optional<Abs> last;

  // Whether moving to the next region can give more room.
  bool may_progress() const;

  // Moves to the next region: the first backlog height, else the last height, becomes the size's
  // height and the full height; with neither, nothing changes.
  void next();

  // Whether the first region has no room left and a move to the next one would help.
  bool is_full() const;

  // The sizes of all regions in order. Endless when `last` is set, so callers then bound the
  // iteration themselves (`std::views::take`, or a break on their own condition).
  RegionsIter iter() const;

  // A copy whose backlog heights and last height are passed through `f` (called with `context`);
  // the new backlog is written into `buffer`, which the copy borrows. The first region's size and
  // the full height are left to the caller.
  using HeightMap = Abs (*)(const void* context, Abs height);
  Regions map(std::vector<Abs>& buffer, HeightMap f, const void* context) const;
};

// The region sizes of a `Regions`, as a view. Like `Regions`, it borrows the backlog.
class RegionsIter : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using value_type = Size;
    using difference_type = std::ptrdiff_t;

    iterator() = default;

    Size operator*() const;
    iterator& operator++() {
      ++m_index;
      return *this;
    }
    void operator++(int) { ++m_index; }

    friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.at_end(); }

   private:
    friend class RegionsIter;
    explicit iterator(const Regions& regions) : m_regions(regions) {}
    bool at_end() const;

    // A copy, so that an iterator stays valid without the view it came from.
    Regions m_regions;
    // 0 is the first region, 1..backlog.size() the backlog, anything beyond `last`.
    std::size_t m_index = 0;
  };

  RegionsIter() = default;
  explicit RegionsIter(const Regions& regions) : m_regions(regions) {}

  iterator begin() const { return iterator(m_regions); }
  std::default_sentinel_t end() const { return {}; }

 private:
  Regions m_regions;
};

static_assert(std::input_iterator<RegionsIter::iterator>);
static_assert(std::ranges::view<RegionsIter>);

}  // namespace runel
