/*
 * Fills the rule map that connects each element type with the function that turns it into simpler
 * content. An entry is keyed by the element's vtable together with a target, and nearly all are
 * for HTML. Some rules return other elements that have rules here too: a direct link becomes a
 * link, and an outline entry also ends as one. Such chains depend on the later element being
 * registered as well. Registration itself runs no rule and reads no document.
 */
#include "rules.h"
#include "runel/html/html.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/model/title.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/gen/visualize/image.gen.h"

namespace runel::html {

// In the order of the target's table.
void register_rules(NativeRuleMap& map) {
  using namespace rules;
  map.insert(ParElem::vtable(), Target::Html, show_par);
  map.insert(StrongElem::vtable(), Target::Html, show_strong);
  map.insert(EmphElem::vtable(), Target::Html, show_emph);
  // The three list rules unpack their items themselves, so the item types need no entries of their
  // own.
  map.insert(ListElem::vtable(), Target::Html, show_list);
  map.insert(EnumElem::vtable(), Target::Html, show_enum);
  map.insert(TermsElem::vtable(), Target::Html, show_terms);
  // Must be present for the next entry and for outline entries to end up as anchors, since both
  // produce link elements.
  map.insert(LinkElem::vtable(), Target::Html, show_link);
  map.insert(DirectLinkElem::vtable(), Target::Html, show_direct_link);
  map.insert(DividerElem::vtable(), Target::Html, show_divider);
  map.insert(TitleElem::vtable(), Target::Html, show_title);
  map.insert(HeadingElem::vtable(), Target::Html, show_heading);
  map.insert(FigureElem::vtable(), Target::Html, show_figure);
  // Separate from the figure rule, which only places the caption and leaves its element to this
  // one.
  map.insert(FigureCaption::vtable(), Target::Html, show_figure_caption);
  map.insert(QuoteElem::vtable(), Target::Html, show_quote);
  map.insert(FootnoteElem::vtable(), Target::Html, show_footnote);
  // The marker needs a rule although it yields nothing; show_footnote puts one after every
  // reference.
  map.insert(FootnoteMarker::vtable(), Target::Html, show_footnote_marker);
  map.insert(FootnoteContainer::vtable(), Target::Html, show_footnote_container);
  // Applies to the entries that the container rule creates, one for each footnote with its own
  // text.
  map.insert(FootnoteEntry::vtable(), Target::Html, show_footnote_entry);
  map.insert(OutlineElem::vtable(), Target::Html, show_outline);
  map.insert(OutlineEntry::vtable(), Target::Html, show_outline_entry);
  map.insert(RefElem::vtable(), Target::Html, show_ref);
  map.insert(CiteGroup::vtable(), Target::Html, show_cite_group);
  map.insert(BibliographyElem::vtable(), Target::Html, show_bibliography);
  map.insert(CslLightElem::vtable(), Target::Html, show_csl_light);
  map.insert(CslIndentElem::vtable(), Target::Html, show_csl_indent);
  map.insert(TableElem::vtable(), Target::Html, show_table);
  map.insert(TableCell::vtable(), Target::Html, show_table_cell);
  map.insert(ImageElem::vtable(), Target::Html, show_image);
  map.insert(EquationElem::vtable(), Target::Html, show_equation);
  map.insert(SubElem::vtable(), Target::Html, show_sub);
  // Also reached through footnotes, whose number is wrapped in this element.
  map.insert(SuperElem::vtable(), Target::Html, show_super);
  map.insert(UnderlineElem::vtable(), Target::Html, show_underline);
  map.insert(OverlineElem::vtable(), Target::Html, show_overline);
  map.insert(StrikeElem::vtable(), Target::Html, show_strike);
  map.insert(HighlightElem::vtable(), Target::Html, show_highlight);
  map.insert(SmallcapsElem::vtable(), Target::Html, show_smallcaps);
  map.insert(RawElem::vtable(), Target::Html, show_raw);
  // Raw lines are passed through, because the raw rule above already supplies the code element and
  // the breaks.
  map.insert(RawLine::vtable(), Target::Html, show_body);
  // The one entry for paged output: there a frame simply gives way to its body. The function is
  // shared with raw lines because both just return what they hold.
  map.insert(FrameElem::vtable(), Target::Paged, show_body);
}

}  // namespace runel::html
