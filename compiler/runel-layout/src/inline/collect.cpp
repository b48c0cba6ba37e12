/*
 * Flattens a paragraph's styled children into one string plus a list of segments, which are either
 * runs of text with their styles or items such as spacing, frames and tags. collect_inline_items
 * walks the children in order and feeds a Collector, whose string, segments and span map grow
 * together: an item adds its textual() form to the string, so byte offsets keep matching across
 * the three. Boxes of fractional width are stored for commit_line to lay out, while other boxes
 * and inline elements are laid out here. Children must be taken in order, since a smart quote
 * depends on the text collected before it.
 */
#include <unicode/utf8.h>

#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "inline/box.h"
#include "inline/guards.h"
#include "rules/not_laid_out.h"
#include "runel/layout/inline_collect.h"
#include "runel/layout/modifiers.h"
#include "runel/layout/shaped_text.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/inline_callback.h"
#include "runel/library/text/case.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_styles.h"
#include "runel/timing/timing.h"

namespace runel {

using inline_guards::nan_free;

namespace {

// Keeps string and segments in step: the lengths of the text segments and the textual() forms of
// the items, added up in order, give the length of the string, so a segment's byte range follows
// from the segments before it.
class Collector {
 public:
  // The two extra places are for the first-line and hanging indents. An inline element may still
  // push more segments than this.
  explicit Collector(size_t children) { m_out.segments.reserve(children + 2); }

  // Text that directly follows a text segment with the same style link lengthens it: "ab" and then
  // " " give one segment of length 3. An item in between starts a new segment, even when the
  // styles match.
  void push_text(std::string_view text, StyleChain styles) {
    m_out.text += text;
    if (!m_out.segments.empty()) {
      if (auto* last = std::get_if<InlineTextSegment>(&m_out.segments.back()); last && last->styles.same_link(styles)) {
        last->len += text.size();
        return;
      }
    }
    m_out.segments.emplace_back(InlineTextSegment{text.size(), styles});
  }

  // A weak spacing right after another weak one is folded into it before the string is touched, so
  // the pair adds a single textual() form: 3pt and then 5pt leave one item of 5pt. Another segment
  // in between, even a tag, keeps both.
  void push_item(InlineItem item) {
    if (const InlineSpacing* spacing = item.absolute(); spacing && spacing->weak && !m_out.segments.empty()) {
      if (auto* last = std::get_if<InlineItem>(&m_out.segments.back())) {
        // Weak spacing in a row keeps only the largest.
        if (InlineSpacing* previous = last->absolute(); previous && previous->weak) {
          previous->amount = previous->amount.max(spacing->amount);
          return;
        }
      }
    }
    // Has to come before the move on the next line, which takes the item's contents.
    m_out.text += item.textual();
    m_out.segments.emplace_back(std::move(item));
  }

  // The last character that is not default-ignorable, for the smart quotes.
  std::optional<char32_t> last_visible() const {
    const std::string& text = m_out.text;
    int32_t i = static_cast<int32_t>(text.size());
    while (i > 0) {
      UChar32 c;
      // U8_PREV moves i back over one code point and sets c negative for ill-formed bytes, which
      // are passed over. Items take part too, through the textual() form they left in the string.
      U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
      if (c < 0) continue;
      if (!text::is_default_ignorable(static_cast<char32_t>(c))) return static_cast<char32_t>(c);
    }
    return std::nullopt;
  }

  size_t len() const { return m_out.text.size(); }
  SpanMap& spans() { return m_out.spans; }
  SmartQuoter& quoter() { return m_quoter; }
  CollectedInline finish() && { return std::move(m_out); }

 private:
  CollectedInline m_out;
  SmartQuoter m_quoter;
};

// The items of an inline element between bidi isolates, so that its pieces keep their order.
SourceResult<void> collect_inline_elem(Collector& collector, Engine& engine, const Content& content, Locator locator,
                                       StyleChain styles, Size region) {
  // U+2066 opens a left-to-right isolate and the U+2069 after the loop closes it. commit_line
  // places nothing for Skip items.
  collector.push_item(InlineItem(InlineSkip{"\u2066"}));
  std::vector<InlinePiece> pieces = RUNEL_TRY(unpack<InlineElem>(content).body.call(engine, locator, styles, region));
  FrameModifiers modifiers = FrameModifiers::from_styles(styles);
  for (InlinePiece& piece : pieces) {
    if (const InlineSpace* space = std::get_if<InlineSpace>(&piece)) {
      collector.push_item(InlineItem(InlineSpacing{space->amount, space->weak}));
      continue;
    }
    // A piece that is not a space must be a Frame, as std::get throws on another alternative.
    Frame frame = std::move(std::get<Frame>(piece));
    apply_modifiers(frame, modifiers);
    apply_baseline_shift(engine, frame, styles);
    collector.push_item(InlineItem(std::move(frame)));
  }
  collector.push_item(InlineItem(InlineSkip{"\u2069"}));
  return {};
}

}  // namespace

SourceResult<CollectedInline> collect_inline_items(std::span<const std::pair<const Content*, StyleChain>> children,
                                                   Engine& engine, SplitLocator& locator, const InlineConfig& config,
                                                   Size region) {
  TimingScope timing("collect");
  Collector collector(children.size());
  if (!config.first_line_indent.is_zero()) {
    // The span length of 1 has to equal the bytes this spacing adds to the string, or the spans of
    // later children would be shifted against the text.
    collector.push_item(InlineItem(InlineSpacing{config.first_line_indent, false}));
    collector.spans().push(1, Span::detached());
  }
  if (!config.hanging_indent.is_zero()) {
    // Cancels the indent that commit_line puts before a left-to-right line, so that the first line
    // does not hang: 20pt there and -20pt here bring the first child back to 0.
    collector.push_item(InlineItem(InlineSpacing{nan_free(-config.hanging_indent), false}));
    collector.spans().push(1, Span::detached());
  }

  // The direction and case of the last text's chain: a paragraph's texts mostly share one.
  std::optional<StyleChain> text_chain;
  Dir text_dir = Dir::LTR;
  std::optional<Case> text_letter_case;
  for (const auto& [child, styles] : children) {
    const Content& content = *child;
    size_t before = collector.len();
    if (content.is<SpaceElem>()) {
      collector.push_text(" ", styles);
    } else if (content.is<TextElem>()) {
      // The empty text_chain makes the first text element fill in direction and case, so their
      // initial values are never used.
      if (!text_chain || !text_chain->same_link(styles)) {
        text_chain = styles;
        text_dir = TextElem::resolved_dir(styles);
        text_letter_case = text_case::get(styles);
      }
      Dir dir = text_dir;
      std::string text;
      bool differs = dir != config.dir;
      // Text running against the paragraph is wrapped in a directional embedding, closed by
      // U+202C. The marks belong to the segment and count in its length: "abc" in a right-to-left
      // paragraph is pushed as 9 bytes, 3 for each mark.
      if (differs && dir == Dir::LTR) text += "\u202A";
      if (differs && dir == Dir::RTL) text += "\u202B";
      std::string_view own = unpack<TextElem>(content).text.view();
      if (const std::optional<Case>& letter_case = text_letter_case) {
        text += apply_case(*letter_case, own).view();
      } else {
        text += own;
      }
      if (differs) text += "\u202C";
      collector.push_text(text, styles);
    } else if (content.is<HElem>()) {
      const HElem& elem = unpack<HElem>(content);
      // Also skips the span entry at the end of the loop, which is right because nothing was added
      // to the string.
      if (elem.amount.is_zero()) continue;
      if (elem.amount.is_fr()) {
        // A fraction has no length until the line's free space is known, so commit_line resolves
        // it.
        collector.push_item(InlineItem(InlineFractional{elem.amount.fr(), std::nullopt}));
      } else {
        const Rel<Length>& rel = elem.amount.rel();
        Abs part = rel.rel.of(region.x);
        // In an unbounded region the relative part is not finite and counts as zero: 50% + 10pt
        // gives 110pt in a region 200pt wide, but 10pt in an infinite one.
        Abs amount = nan_free(rel.abs.resolve(styles) + (part.is_finite() ? part : Abs::zero()));
        collector.push_item(InlineItem(InlineSpacing{amount, elem.weak_with(styles)}));
      }
    } else if (content.is<LinebreakElem>()) {
      collector.push_text(unpack<LinebreakElem>(content).justify_with(styles) ? "\u2028" : "\n", styles);
    } else if (content.is<SmartQuoteElem>()) {
      SharedString quote =
          collector.quoter().quote_elem(unpack<SmartQuoteElem>(content), styles, collector.last_visible());
      collector.push_text(quote.view(), styles);
    } else if (content.is<InlineElem>()) {
      RUNEL_TRY(collect_inline_elem(collector, engine, content, locator.next(content.span()), styles, region));
    } else if (content.is<BoxElem>()) {
      const BoxElem& box = unpack<BoxElem>(content);
      Locator box_locator = locator.next(content.span());
      Sizing width = box.width_with(styles);
      if (width.kind() == Sizing::Kind::Fr) {
        // Holds a pointer to the child, so the children must outlive the collected result. The
        // locator taken above travels along for the later layout.
        collector.push_item(InlineItem(InlineFractional{width.fr(), FractionalBox{&content, box_locator, styles}}));
      } else {
        Frame frame = RUNEL_TRY(layout_box_with_modifiers(engine, content, box_locator, styles, region));
        apply_baseline_shift(engine, frame, styles);
        collector.push_item(InlineItem(std::move(frame)));
      }
    } else if (is_tag(content)) {
      collector.push_item(InlineItem(&tag_of(content)));
    } else {
      rules::warn_dropped(engine, content, " may not occur inside of a paragraph and was ignored");
    }
    // Measured as growth, after case changes and folding, because a child may add several items,
    // or nothing when its weak spacing was folded or it was dropped with a warning.
    collector.spans().push(collector.len() - before, content.span());
  }
  return std::move(collector).finish();
}

}  // namespace runel
