/*
 * Turns a flat list of math items into a run with automatic spacing, and splits that run into rows
 * and columns. A single pass moves items to the output while it remembers the last spacing
 * component and a pending source space; each new component is settled against that last one, and
 * the end of the run is tidied afterwards. Rows are then cut at line breaks and columns at align
 * points, while cells ignore breaks and stay one row.
 */
#include "math/ir/processing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "runel/library/math/ir/payloads.h"
#include "runel/utils/fatal.h"

namespace runel::math_ir {

namespace {

// These are eighteenths of an em: at a font size of 18pt they come to 3pt, 4pt and 5pt.
const Em kThin = Em(3.0 / 18.0);
const Em kMedium = Em(4.0 / 18.0);
const Em kThick = Em(5.0 / 18.0);

enum class Side : uint8_t { Left, Right };

// The side is the component's place in the pair, so a left neighbour shows its right edge: a
// fenced body with a closing delimiter acts as Closing there. An explicit class wins, and a
// missing delimiter counts as Normal.
MathClass effective_class(const MathComponent& component, Side side) {
  if (component.props.class_) return *component.props.class_;
  if (component.tag() == MathKindTag::Fenced) {
    const MathFencedItem& fenced = *std::get<std::unique_ptr<MathFencedItem>>(component.kind);
    if (side == Side::Left) return fenced.close ? MathClass::Closing : MathClass::Normal;
    return fenced.open ? MathClass::Opening : MathClass::Normal;
  }
  return MathClass::Normal;
}

bool in_script_size(const MathComponent& component) {
  return component.props.size == MathSize::Script || component.props.size == MathSize::ScriptScript;
}

bool is_spaced(const MathComponent& component) {
  const std::optional<MathClass>& cls = component.props.class_;
  if (cls == MathClass::Fence) return true;
  return component.props.spaced && (!cls || cls == MathClass::Normal || cls == MathClass::Alphabetic);
}

// A space that is already set wins, so automatic spacing does not replace it.
void give(std::optional<Em>& space, Em amount) {
  if (!space) space = amount;
}

// The automatic spacing between two neighbours, recorded on them; the pending source space comes
// back only where it stays.
std::optional<MathItem> spacing_between(MathComponent& l, std::optional<MathItem> space, MathComponent& r) {
  // The first matching rule decides, so the order matters. In x = y the relation gets a thick left
  // space from the first pair and a thick right space from the second, and source spaces vanish in
  // both.
  MathClass lc = effective_class(l, Side::Left);
  MathClass rc = effective_class(r, Side::Right);
  if (r.props.class_ == MathClass::Punctuation) return std::nullopt;
  if (lc == MathClass::Opening) return std::nullopt;
  // At script size this test fails and the later rules are tried, so a small comma before spaced
  // text can still keep its source space.
  if (lc == MathClass::Punctuation && !in_script_size(l)) {
    give(l.props.rspace, kThin);
    return std::nullopt;
  }
  if (rc == MathClass::Closing) return std::nullopt;
  // Must precede the two rules below, which would otherwise push adjacent relations apart.
  if (lc == MathClass::Relation && rc == MathClass::Relation) return std::nullopt;
  if (lc == MathClass::Relation && !in_script_size(l)) {
    give(l.props.rspace, kThick);
    return std::nullopt;
  }
  if (rc == MathClass::Relation && !in_script_size(r)) {
    give(r.props.lspace, kThick);
    return std::nullopt;
  }
  if (lc == MathClass::Binary && !in_script_size(l)) {
    give(l.props.rspace, kMedium);
    return std::nullopt;
  }
  if (rc == MathClass::Binary && !in_script_size(r)) {
    give(r.props.lspace, kMedium);
    return std::nullopt;
  }
  // The Large rules have no size test, so the thin space below applies in scripts too.
  if (lc == MathClass::Large && (rc == MathClass::Opening || rc == MathClass::Fence)) return std::nullopt;
  if (lc == MathClass::Large) {
    give(l.props.rspace, kThin);
    return std::nullopt;
  }
  if (rc == MathClass::Large) {
    give(r.props.lspace, kThin);
    return std::nullopt;
  }
  if (is_spaced(l) || is_spaced(r)) return space;
  return std::nullopt;
}

bool is_ignorant(const MathItem& item) {
  const MathComponent* component = item.component();
  return component && component->props.ignorant;
}

bool is_skipped(const MathItem& item) { return item.kind() == MathItem::Kind::Tag || is_ignorant(item); }

// The last item that takes part in the run, none when only tags and placed items remain.
std::optional<size_t> last_real(const std::vector<MathItem>& items) {
  // Testing i - 1 keeps the unsigned index from wrapping, and an empty list falls straight through
  // to none.
  for (size_t i = items.size(); i > 0; i--) {
    if (!is_skipped(items[i - 1])) return i - 1;
  }
  return std::nullopt;
}

double width_of(const MathSpacing& spacing) {
  double w = spacing.width().to_raw();
  return std::isfinite(w) ? w : 0.0;
}

bool becomes_binary_after(const MathItem& item) {
  const MathComponent* component = item.component();
  if (!component) return false;
  const std::optional<MathClass>& cls = component->props.class_;
  return !cls || cls == MathClass::Normal || cls == MathClass::Alphabetic || cls == MathClass::Closing ||
         cls == MathClass::Fence;
}

}  // namespace

ProcessedRun process_items(std::vector<MathItem> items, bool trailing_close, bool ignore_linebreaks) {
  ProcessedRun run;
  std::vector<MathItem>& out = run.items;
  out.reserve(items.size());
  // The index of the last component that takes part in spacing; none at the start.
  constexpr size_t kNone = SIZE_MAX;
  size_t last = kNone;
  std::optional<MathItem> space;
  for (MathItem& item : items) {
    switch (item.kind()) {
      case MathItem::Kind::Space:
        // A space is held back until the next component settles it. A later space replaces an
        // earlier one, and a space with no component before it is dropped.
        if (last != kNone) space = std::move(item);
        continue;
      case MathItem::Kind::Spacing: {
        space.reset();
        // Clearing last keeps automatic spacing from being added across an explicit one.
        last = kNone;
        const MathSpacing& spacing = *item.spacing();
        if (spacing.weak) {
          // Weak spacing at the start of the run is dropped, and of two weak neighbours the wider
          // stays: 2pt then 5pt leaves 5pt in the earlier slot.
          std::optional<size_t> before = last_real(out);
          if (!before) continue;
          MathItem& prev = out[*before];
          if (const MathSpacing* earlier = prev.spacing(); earlier && earlier->weak) {
            if (width_of(*earlier) < width_of(spacing)) prev = MathItem(spacing);
            continue;
          }
        }
        out.push_back(std::move(item));
        continue;
      }
      case MathItem::Kind::AlignPoint:
        // Neither last nor space is reset, so spacing is settled across the align point: in a & =
        // b the relation still gets its left space.
        run.saw_align = true;
        out.push_back(std::move(item));
        continue;
      case MathItem::Kind::Linebreak:
        run.saw_linebreak = true;
        if (ignore_linebreaks) continue;
        out.push_back(std::move(item));
        space.reset();
        last = kNone;
        run.linebreaks++;
        continue;
      case MathItem::Kind::Tag:
        out.push_back(std::move(item));
        continue;
      case MathItem::Kind::Component: break;
    }
    MathComponent& component = *item.component();
    // Must run before the spacing below, which reads the class. In a - b a Vary sign follows an
    // operand and becomes Binary; in a = - b it follows a relation and stays Vary.
    if (component.props.class_ == MathClass::Vary && last != kNone && becomes_binary_after(out[last])) {
      component.props.class_ = MathClass::Binary;
    }
    if (!component.props.ignorant) {
      if (last != kNone) {
        std::optional<MathItem> kept = spacing_between(*out[last].component(), std::move(space), component);
        space.reset();
        // The kept space goes right after the last component, ahead of any tags, placed items or
        // align points behind it. That shifts indices, so last is set only afterwards, to the slot
        // the push below fills.
        if (kept) out.insert(out.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(*kept));
      }
      last = out.size();
    }
    out.push_back(std::move(item));
  }

  bool punctuation_closed = false;
  if (trailing_close) {
    if (std::optional<size_t> end = last_real(out)) {
      MathComponent* component = out[*end].component();
      if (component && effective_class(*component, Side::Left) == MathClass::Punctuation &&
          !in_script_size(*component)) {
        // Punctuation has no right neighbour inside the run, so its thin space before the closing
        // side is added here.
        give(component->props.rspace, kThin);
        punctuation_closed = true;
      }
    }
  }
  if (!punctuation_closed) {
    if (std::optional<size_t> end = last_real(out)) {
      const MathSpacing* spacing = out[*end].spacing();
      if (spacing && spacing->weak) out.erase(out.begin() + static_cast<std::ptrdiff_t>(*end));
    }
  }
  if (!trailing_close) {
    // Runs after the weak spacing is gone, so a break followed only by weak spacing is removed
    // too. The count must match the breaks left in the list, since process_into_rows uses it to
    // choose its form.
    if (std::optional<size_t> end = last_real(out); end && out[*end].kind() == MathItem::Kind::Linebreak) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(*end));
      run.linebreaks--;
    }
  }
  return run;
}

// Each align point starts a column, so a & b & gives three, the last an empty group.
std::vector<MathItem> split_row_columns(std::vector<MathItem> row, StyleChain styles) {
  std::vector<std::vector<MathItem>> columns(1);
  bool after_align = false;
  for (MathItem& item : row) {
    if (item.kind() == MathItem::Kind::AlignPoint) {
      columns.emplace_back();
      after_align = true;
      continue;
    }
    if (item.kind() == MathItem::Kind::Linebreak) fatal("a line break inside a row");
    if (after_align && !is_skipped(item)) {
      after_align = false;
      MathComponent* component = item.component();
      // The size counts the current column, so even means the second, fourth and so on. In a &= b
      // the relation opens column two and its left space is flagged for dropping.
      if (columns.size() % 2 == 0 && component &&
          (component->props.class_ == MathClass::Binary || component->props.class_ == MathClass::Relation)) {
        component->props.drop_lspace = true;
      }
    }
    columns.back().push_back(std::move(item));
  }
  std::vector<MathItem> out;
  out.reserve(columns.size());
  for (std::vector<MathItem>& column : columns) out.push_back(MathItem::from_items(std::move(column), styles));
  return out;
}

ProcessedItems process_into_rows(std::vector<MathItem> items, StyleChain styles, bool trailing_close, bool pad_rows) {
  ProcessedRun run = process_items(std::move(items), trailing_close, false);
  ProcessedItems result;
  // Without breaks the flat run is returned with its align points still in it, and rows stays
  // empty, so callers must look at single first.
  if (run.linebreaks == 0) {
    result.items = std::move(run.items);
    return result;
  }
  result.single = false;
  std::vector<MathItem> row;
  for (MathItem& item : run.items) {
    if (item.kind() == MathItem::Kind::Linebreak) {
      result.rows.push_back(split_row_columns(std::move(row), styles));
      // A moved-from vector has no guaranteed content, so it is cleared before reuse.
      row.clear();
      continue;
    }
    row.push_back(std::move(item));
  }
  // The last row has no break behind it. When trailing_close keeps a final break, this adds a row
  // with one empty column.
  result.rows.push_back(split_row_columns(std::move(row), styles));
  if (pad_rows) {
    // With rows of three columns and one, the shorter row gains two empty groups.
    size_t n = 0;
    for (const auto& r : result.rows) n = std::max(n, r.size());
    for (auto& r : result.rows) {
      while (r.size() < n) r.push_back(MathItem::from_items({}, styles));
    }
  }
  return result;
}

CellColumns resolve_cell_columns(std::vector<MathItem> items, StyleChain styles) {
  // Breaks are left out of the run but still reported, so the split below cannot meet one and stop
  // with a fatal error.
  ProcessedRun run = process_items(std::move(items), false, true);
  CellColumns out;
  out.saw_linebreak = run.saw_linebreak;
  if (run.saw_align) {
    out.columns = split_row_columns(std::move(run.items), styles);
  } else {
    out.columns.push_back(MathItem::from_items(std::move(run.items), styles));
  }
  return out;
}

}  // namespace runel::math_ir
