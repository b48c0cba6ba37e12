// An outline's entries: the five methods a line is composed of, and the indentation that lines up
// the prefixes of one level with the bodies of the level above.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/engine/routines.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/introspection/query.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

Diagnostics error_at(Span span, std::string message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

HintedString cannot_outline(const Content& element) {
  return HintedString::new_(SharedString("cannot outline " + std::string(element.elem().name())));
}

// A successful result is never null, since a missing capability becomes the error, so callers
// dereference it without a check.
HintedResult<const OutlinableImpl*> outlinable_of(const Content& element) {
  const OutlinableImpl* outlinable = capability_table<OutlinableImpl>(element);
  if (!outlinable) return Err(cannot_outline(element));
  return outlinable;
}

SourceResult<StyleChain> styles_of(const Context& context, Span span) {
  HintedResult<StyleChain> styles = context.styles();
  if (styles.is_err()) return Err(styles.error().into_diagnostics(span));
  return styles.value();
}

Content h_spacing(Spacing amount) { return pack(HElem{amount, {}}); }

// The widest prefix inset each level recorded, sorted by level, with the sums of the widths before
// each. Sparse: a document may number a heading at any level, and a level of a billion must not
// cost a billion slots.
struct PrefixWidths {
  struct Level {
    uint64_t level;
    Abs inset;
    Abs before;  // the insets of the recorded levels below this one, summed
  };
  // Strictly ascending, one slot per level, which the binary search in `find` and the running sums
  // both rely on.
  std::vector<Level> levels;

  // The first recorded level at or above `level`.
  std::vector<Level>::const_iterator find(uint64_t level) const {
    return std::lower_bound(levels.begin(), levels.end(), level,
                            [](const Level& entry, uint64_t l) { return entry.level < l; });
  }
};

// Records (1, 10pt), (2, 8pt), (1, 12pt) give level 1 an inset of 12pt with 0pt before it, and
// level 2 an inset of 8pt with 12pt before it.
PrefixWidths compute_prefix_widths(const QueryResult& infos) {
  std::vector<std::pair<uint64_t, Abs>> records;
  records.reserve(infos.size());
  for (const Content& info : infos) {
    const PrefixInfo& record = unpack<PrefixInfo>(info);
    records.emplace_back(record.level, record.inset);
  }
  // The order among records of one level is left open, which is harmless because just their
  // maximum is kept.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  PrefixWidths widths;
  Abs sum = Abs::zero();
  for (const auto& [level, inset] : records) {
    if (!widths.levels.empty() && widths.levels.back().level == level) {
      PrefixWidths::Level& last = widths.levels.back();
      // The sum restarts from `before` instead of growing, or a level with several records would
      // be counted several times.
      sum = last.before + std::max(last.inset, inset);
      last.inset = std::max(last.inset, inset);
      continue;
    }
    widths.levels.push_back({level, inset, sum});
    sum += inset;
  }
  return widths;
}

// The widths of one outline, kept for the query answer they were computed from: every entry of
// the outline asks with the same answer, which the introspector shares, so the table is built
// once per outline and layout rather than once per entry.
std::shared_ptr<const PrefixWidths> prefix_widths(const QueryResult& infos) {
  struct Slot {
    QueryResult infos;
    std::shared_ptr<const PrefixWidths> widths;
  };
  static std::mutex lock;
  // Allocated once and never freed, so no static destructor takes the table down at exit.
  static auto* slots = new std::vector<Slot>();
  constexpr size_t kSlots = 8;
  {
    std::lock_guard guard(lock);
    for (const Slot& slot : *slots) {
      // Answers match by storage address and length, not by content, which keeps the lookup cheap.
      // Empty answers may match one another, and their tables are equally empty.
      if (slot.infos.as_slice().data() == infos.as_slice().data() && slot.infos.size() == infos.size())
        return slot.widths;
    }
  }
  // Computed outside the lock so other outlines are not held up. Threads that miss at the same
  // moment may each build and store an equal table, which costs a slot but changes no result.
  auto widths = std::make_shared<const PrefixWidths>(compute_prefix_widths(infos));
  std::lock_guard guard(lock);
  // The slot stored first goes first, however recently it was used.
  if (slots->size() == kSlots) slots->erase(slots->begin());
  slots->push_back(Slot{infos, widths});
  return widths;
}

// The width of a level: its recorded inset, else the fallback.
Abs width_at(const PrefixWidths& widths, uint64_t level, Abs fallback) {
  auto at = widths.find(level);
  return at != widths.levels.end() && at->level == level ? at->inset : fallback;
}

// The widths of the levels below `level` summed: the recorded ones, and the fallback for every
// level without a record, counted rather than walked.
Abs widths_below(const PrefixWidths& widths, uint64_t level, Abs fallback) {
  auto at = widths.find(level);
  auto recorded = static_cast<uint64_t>(at - widths.levels.begin());
  Abs sum = at != widths.levels.end() ? at->before
            : widths.levels.empty()   ? Abs::zero()
                                      : widths.levels.back().before + widths.levels.back().inset;
  // With level 1 recorded at 12pt, level 3 at 8pt and a fallback of 13pt, level 4 gets 12 + 8 for
  // the two records plus 13 for the missing level 2, so 33pt. The subtraction cannot wrap: `level`
  // is at least 1, and the recorded levels below it are distinct and also at least 1.
  return sum + fallback * static_cast<double>(level - 1 - recorded);
}

// Sets the one side where text in this direction begins and leaves the other three unset, so they
// stay open to other styles.
Sides<std::optional<Rel<Length>>> start_inset(Dir dir, Rel<Length> amount) {
  Sides<std::optional<Rel<Length>>> inset;
  switch (dir.kind()) {
    case Dir::LTR:
      inset.left = amount;
      break;
    case Dir::RTL:
      inset.right = amount;
      break;
    case Dir::TTB:
      inset.top = amount;
      break;
    case Dir::BTT:
      inset.bottom = amount;
      break;
  }
  return inset;
}

}  // namespace

// Content of another element is refused with the same message as a value that is no content at
// all.
HintedResult<Packed<OutlineEntry>> FromValue<Packed<OutlineEntry>>::from_value(Value v) {
  if (v.kind() == ValueKind::Content) {
    if (std::optional<Packed<OutlineEntry>> entry = Packed<OutlineEntry>::from(v.as<Content>())) {
      return std::move(*entry);
    }
  }
  return Err(HintedString::new_(SharedString("expected outline entry")));
}

bool Reflect<Packed<OutlineEntry>>::castable(const Value& v) {
  return v.kind() == ValueKind::Content && v.as<Content>().is<OutlineEntry>();
}

// The outline travels to its entries as an internal style property, so an entry finds it without
// holding a reference. `get_outline` is the reading side and yields nothing when no enclosing
// style set the property.
Style OutlineEntry::set_outline(Content outline) {
  return Property::make(vtable(), kOutlineInternal, std::move(outline));
}

std::optional<Content> OutlineEntry::get_outline(StyleChain styles) {
  return styles.find_copy<Content>(vtable(), kOutlineInternal);
}

// A location is enough by itself, even on an element that cannot be outlined. The capability is
// looked up only after that fails, to choose between the two error messages.
HintedResult<Location> OutlineEntry::element_location(const Content& elem) {
  const Content& element = unpack<OutlineEntry>(elem).element;
  if (std::optional<Location> location = element.header().location) return *location;
  if (!capability_table<OutlinableImpl>(element)) return Err(cannot_outline(element));
  return Err(HintedString::new_(SharedString(std::string(element.elem().name()) + " must have a location"))
                 .and_hint_str("try using a show rule to customize the outline.entry instead"));
}

HintedResult<Content> OutlineEntry::resolve_body(const Content& elem) {
  const Content& element = unpack<OutlineEntry>(elem).element;
  const OutlinableImpl* outlinable = RUNEL_TRY(outlinable_of(element));
  return outlinable->body(element);
}

SourceResult<std::optional<Content>> OutlineEntry::resolve_prefix(const Content& elem, Engine& engine, Context& context,
                                                                  Span span) {
  const Content& element = unpack<OutlineEntry>(elem).element;
  HintedResult<const OutlinableImpl*> found = outlinable_of(element);
  if (found.is_err()) return Err(found.error().into_diagnostics(span));
  const OutlinableImpl* outlinable = found.value();
  std::optional<Numbering> numbering = outlinable->refable.numbering(element);
  // Leaves before a location or styles are asked for, so an unnumbered element gets an empty
  // prefix even where those would be missing.
  if (!numbering) return std::optional<Content>();
  HintedResult<Location> location = element_location(elem);
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  StyleChain styles = RUNEL_TRY(styles_of(context, span));
  Counter counter = outlinable->refable.counter(element);
  // The counter is read at the listed element's location, not at the entry's, so the prefix shows
  // the number the element has in the document.
  Content numbers = RUNEL_TRY(counter.display_at(engine, location.value(), styles, *numbering, span));
  return std::optional<Content>(outlinable->prefix(element, std::move(numbers)));
}

SourceResult<Content> OutlineEntry::resolve_page(const Content& elem, Engine& engine, Context& context, Span span) {
  HintedResult<Location> location = element_location(elem);
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  StyleChain styles = RUNEL_TRY(styles_of(context, span));
  std::optional<Numbering> numbering =
      record_introspection(engine, PageNumberingIntrospection{{location.value(), span}});
  // A page without a numbering of its own still needs something to show, so it falls back to plain
  // arabic numbers.
  Numbering shown = numbering ? std::move(*numbering) : Numbering::pattern(Str("1"));
  return Counter(CounterKey::page()).display_at(engine, location.value(), styles, shown, span);
}

// Puts together the part of the line after the prefix: body, fill and page number.
SourceResult<Content> OutlineEntry::build_inner(const Content& elem, Context& context, Span span, Content body,
                                                Content page) {
  StyleChain styles = RUNEL_TRY(styles_of(context, span));
  std::vector<Content> seq;
  // U+202B opens a right-to-left embedding and U+202C closes it. Closing it right after the body
  // keeps the fill and the page number outside the embedding.
  if (TextElem::resolved_dir(styles) == Dir::RTL) {
    seq.push_back(TextElem::packed(SharedString("\u202b")));
    seq.push_back(std::move(body));
    seq.push_back(TextElem::packed(SharedString("\u202c")));
  } else {
    seq.push_back(std::move(body));
  }
  if (std::optional<Content> fill = unpack<OutlineEntry>(elem).fill_with(styles)) {
    BoxElem box;
    // One fraction wide, so the fill takes up whatever the body and page number leave free and
    // pushes the number to the end of the line. The branch without a fill gets the same effect
    // from a fractional space.
    box.width = Sizing(Fr::one());
    box.body = std::optional<Content>(std::move(*fill));
    seq.push_back(TextElem::packed(SharedString(" ")));
    seq.push_back(pack(std::move(box)).spanned(span));
    seq.push_back(TextElem::packed(SharedString(" ")));
  } else {
    seq.push_back(h_spacing(Spacing(Fr::one())).spanned(span));
  }
  // The word joiner keeps the page number from starting a line of its own.
  seq.push_back(TextElem::packed(SharedString("\u2060")));
  seq.push_back(std::move(page));
  return Content::sequence(std::move(seq));
}

// Builds the entry as a block whose start inset is `base` plus `hanging`, with the prefix pulled
// back into that inset. Take a base of 20pt, a prefix 14pt wide, a gap of 6pt and a recorded level
// width of 24pt: the block's content starts at 44pt, the prefix runs from 20pt to 34pt, and 10pt
// of space brings the body back to 44pt, where wrapped lines start too.
SourceResult<Content> OutlineEntry::indent(const Content& elem, Engine& engine, Context& context, Span span,
                                           std::optional<Content> prefix, Content inner, Length gap) {
  StyleChain styles = RUNEL_TRY(styles_of(context, span));
  std::optional<Content> outline = get_outline(styles);
  if (!outline) return Err(error_at(span, "must be called within the context of an outline"));
  std::optional<Location> outline_location = outline->header().location;
  if (!outline_location) return Err(error_at(span, "the outline has no location"));
  uint64_t level = unpack<OutlineEntry>(elem).level.get();

  Abs prefix_width = Abs::zero();
  Abs prefix_inset = Abs::zero();
  if (prefix) {
    // This layout serves only to measure the prefix; the frame is dropped, and the prefix itself
    // is placed as content further down. The unbounded size keeps it from wrapping, so the width
    // is its natural one.
    LocatorLink link = LocatorLink::measure(span, *outline_location);
    Locator locator(0, &link);
    Frame frame = RUNEL_TRY(engine.routines.layout_frame(engine, *prefix, locator, styles, Size(Abs::inf(), Abs::inf()),
                                                         Axes<bool>(false, false)));
    prefix_width = frame.width();
    prefix_inset = prefix_width + gap.resolve(styles);
  }

  Smart<OutlineIndent> indent = unpack<OutlineElem>(*outline).indent_with(styles);
  Rel<Length> base;
  std::optional<Abs> hanging;
  if (indent.is_auto()) {
    FieldFilters filter;
    // Matching on the outline's location keeps the records of other outlines in the document from
    // widening this one.
    filter.push(FieldFilter{PrefixInfo::kKeyField, runel::into_value(*outline_location)});
    QueryResult infos = record_introspection(
        engine, QueryIntrospection{{Selector::elem(PrefixInfo::vtable(), std::move(filter)), span}});
    std::shared_ptr<const PrefixWidths> widths = prefix_widths(infos);
    // Stands in for each level that has no record, be it unnumbered or not yet laid out, since the
    // records come from the entries themselves.
    Abs fallback = Length(Em(1.2)).resolve(styles);
    base = Rel<Length>(Length(widths_below(*widths, level, fallback)));
    // The maximum matters when the record is absent or smaller than this prefix: it keeps at least
    // `gap` between prefix and body.
    if (prefix) hanging = std::max(prefix_inset, width_at(*widths, level, fallback));
  } else if (const Rel<Length>* rel = indent.custom_value().as_rel()) {
    // Level 1 is not indented; with 2em, level 3 gets 4em.
    base = *rel * static_cast<double>(level - 1);
    // Outside automatic indentation each entry hangs by its own prefix alone, so bodies of one
    // level line up only when their prefixes are equally wide.
    if (prefix) hanging = prefix_inset;
  } else {
    const Func& func = *indent.custom_value().as_func();
    Args args(span);
    // The function receives a depth counted from zero, so 0 for level 1. The clamp keeps a huge
    // level from turning negative in the signed integer.
    args.insert(0, span, Value(static_cast<int64_t>(std::min<uint64_t>(level - 1, INT64_MAX))));
    Value result = RUNEL_TRY(func.call_impl(engine, context, std::move(args)));
    HintedResult<Rel<Length>> cast = runel::from_value<Rel<Length>>(std::move(result));
    if (cast.is_err()) return Err(cast.error().into_diagnostics(span));
    base = cast.value();
    if (prefix) hanging = prefix_inset;
  }

  Content body;
  if (prefix) {
    std::vector<Content> seq;
    if (indent.is_auto()) {
      // Records the entry's own need, not `hanging`. Recording `hanging` would feed the level's
      // earlier maximum back into itself, and a width could never shrink again.
      PrefixInfo info{*outline_location, level, prefix_inset};
      seq.push_back(pack(std::move(info)));
    }
    // Read before the prefix is moved from two lines below.
    Span prefix_span = prefix->span();
    // The negative space moves the prefix from the block's content edge back to `base`; the space
    // after it restores the position for the body.
    seq.push_back(h_spacing(Spacing(Rel<Length>(Length(-*hanging)))));
    seq.push_back(PdfMarkerTag::Label(std::move(*prefix)).spanned(prefix_span));
    seq.push_back(h_spacing(Spacing(Rel<Length>(Length(*hanging - prefix_width)))));
    seq.push_back(std::move(inner));
    body = Content::sequence(std::move(seq));
  } else {
    body = std::move(inner);
  }

  BlockElem block;
  block.body = BlockBody(std::move(body));
  // Without a prefix nothing hangs, and the body starts at `base`, where the prefixes of numbered
  // entries at this level start under automatic indentation.
  Rel<Length> start = hanging ? base + Rel<Length>(Length(*hanging)) : base;
  block.inset = start_inset(TextElem::resolved_dir(styles), start);
  Content packed = pack(std::move(block));
  if (packed.span().is_detached()) packed = std::move(packed).spanned(span);
  return packed;
}

namespace outline_entry {

SourceResult<Content> indented(Engine& engine, Context& context, Span span, Packed<OutlineEntry> self_,
                               std::optional<Content> prefix, Content inner, Length gap) {
  return OutlineEntry::indent(self_.content(), engine, context, span, std::move(prefix), std::move(inner), gap);
}

SourceResult<std::optional<Content>> prefix(Engine& engine, Context& context, Span span, Packed<OutlineEntry> self_) {
  return OutlineEntry::resolve_prefix(self_.content(), engine, context, span);
}

// The body is resolved before the page, so an element that cannot be outlined is reported as such
// before any page lookup takes place.
SourceResult<Content> inner(Engine& engine, Context& context, Span span, Packed<OutlineEntry> self_) {
  HintedResult<Content> body = OutlineEntry::resolve_body(self_.content());
  if (body.is_err()) return Err(body.error().into_diagnostics(span));
  Content page = RUNEL_TRY(OutlineEntry::resolve_page(self_.content(), engine, context, span));
  return OutlineEntry::build_inner(self_.content(), context, span, body.value(), std::move(page));
}

// Attaches the call's span to the error, which `resolve_body` returns without a position.
SourceResult<Content> body(Span span, Packed<OutlineEntry> self_) {
  HintedResult<Content> body = OutlineEntry::resolve_body(self_.content());
  if (body.is_err()) return Err(body.error().into_diagnostics(span));
  return body.value();
}

SourceResult<Content> page(Engine& engine, Context& context, Span span, Packed<OutlineEntry> self_) {
  return OutlineEntry::resolve_page(self_.content(), engine, context, span);
}

}  // namespace outline_entry

}  // namespace runel
