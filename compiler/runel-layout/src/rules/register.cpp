/*
 * Fills the rule table of the paged target, pairing the vtable of an element with the function
 * that turns it into simpler content. The functions share one signature, so the map can hold them
 * all in the same way. Rules lean on each other through this table: a result often contains other
 * elements, which are then shown by rows of their own. Taking out a row can therefore also change
 * elements whose rules produce that element. Each vtable is entered once, and the order of the
 * rows carries no dependency between them.
 */
#include "runel/layout/rules.h"

#include "rules.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/hide.gen.h"
#include "runel/library/gen/layout/layout.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/gen/layout/transform.gen.h"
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
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/model/title.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"

namespace runel::rules {

// The rows still missing wait in `not_laid_out.cpp`, whose elements the collectors drop with a
// warning; an element's layout moves its row from there to here.
void register_(NativeRuleMap& map) {
  map.insert(StrongElem::vtable(), Target::Paged, show_strong);
  map.insert(EmphElem::vtable(), Target::Paged, show_emph);
  // Links take two steps: the rule of a link returns its body inside a marker, and this row then
  // unwraps the marker. The destination stays in the styles around it.
  map.insert(LinkMarker::vtable(), Target::Paged, show_link_marker);
  map.insert(LinkElem::vtable(), Target::Paged, show_link);
  map.insert(DirectLinkElem::vtable(), Target::Paged, show_direct_link);
  map.insert(TitleElem::vtable(), Target::Paged, show_title);
  map.insert(HeadingElem::vtable(), Target::Paged, show_heading);
  map.insert(FigureElem::vtable(), Target::Paged, show_figure);
  map.insert(FigureCaption::vtable(), Target::Paged, show_figure_caption);
  // The divider's rule returns a default line element, so it is drawn only through the line row
  // further down.
  map.insert(DividerElem::vtable(), Target::Paged, show_divider);
  map.insert(FootnoteElem::vtable(), Target::Paged, show_footnote);
  map.insert(FootnoteEntry::vtable(), Target::Paged, show_footnote_entry);
  map.insert(OutlineElem::vtable(), Target::Paged, show_outline);
  map.insert(OutlineEntry::vtable(), Target::Paged, show_outline_entry);
  map.insert(RefElem::vtable(), Target::Paged, show_ref);
  map.insert(QuoteElem::vtable(), Target::Paged, show_quote);
  map.insert(BibliographyElem::vtable(), Target::Paged, show_bibliography);
  map.insert(CiteGroup::vtable(), Target::Paged, show_cite_group);
  map.insert(CslLightElem::vtable(), Target::Paged, show_csl_light);
  map.insert(CslIndentElem::vtable(), Target::Paged, show_csl_indent);
  map.insert(SubElem::vtable(), Target::Paged, show_sub);
  // Footnote markers need this row as well, since `show_footnote` wraps the number in a
  // superscript element.
  map.insert(SuperElem::vtable(), Target::Paged, show_super);
  map.insert(UnderlineElem::vtable(), Target::Paged, show_underline);
  map.insert(OverlineElem::vtable(), Target::Paged, show_overline);
  map.insert(StrikeElem::vtable(), Target::Paged, show_strike);
  map.insert(HighlightElem::vtable(), Target::Paged, show_highlight);
  map.insert(SmallcapsElem::vtable(), Target::Paged, show_smallcaps);
  map.insert(RawElem::vtable(), Target::Paged, show_raw);
  map.insert(ListElem::vtable(), Target::Paged, show_list);
  map.insert(EnumElem::vtable(), Target::Paged, show_enum);
  map.insert(TermsElem::vtable(), Target::Paged, show_terms);
  // `show_body_unchanged` tests for the element types it knows: raw lines, artifacts and PDF
  // marker tags. Registering it for another type needs a new branch there, or the program stops
  // with a fatal error when such an element is shown, not when it is registered.
  map.insert(RawLine::vtable(), Target::Paged, show_body_unchanged);
  map.insert(AlignElem::vtable(), Target::Paged, show_align);
  map.insert(HideElem::vtable(), Target::Paged, show_hide);
  map.insert(LayoutElem::vtable(), Target::Paged, show_layout);
  map.insert(ColumnsElem::vtable(), Target::Paged, show_columns);
  map.insert(MoveElem::vtable(), Target::Paged, show_move);
  map.insert(ScaleElem::vtable(), Target::Paged, show_scale);
  map.insert(RotateElem::vtable(), Target::Paged, show_rotate);
  map.insert(SkewElem::vtable(), Target::Paged, show_skew);
  // Block quotes and indented bibliography parts end up here too, because their rules return a pad
  // element.
  map.insert(PadElem::vtable(), Target::Paged, show_pad);
  map.insert(StackElem::vtable(), Target::Paged, show_stack);
  map.insert(RepeatElem::vtable(), Target::Paged, show_repeat);
  // Grids written in the document take this row; the grid of a labelled bibliography does not, as
  // its rule calls the grid layout directly.
  map.insert(GridElem::vtable(), Target::Paged, show_grid);
  map.insert(GridCell::vtable(), Target::Paged, show_grid_cell);
  map.insert(TableElem::vtable(), Target::Paged, show_table);
  map.insert(TableCell::vtable(), Target::Paged, show_table_cell);
  map.insert(LineElem::vtable(), Target::Paged, show_line);
  map.insert(RectElem::vtable(), Target::Paged, show_rect);
  map.insert(SquareElem::vtable(), Target::Paged, show_square);
  map.insert(EllipseElem::vtable(), Target::Paged, show_ellipse);
  map.insert(CircleElem::vtable(), Target::Paged, show_circle);
  map.insert(CurveElem::vtable(), Target::Paged, show_curve);
  map.insert(PolygonElem::vtable(), Target::Paged, show_polygon);
  map.insert(ImageElem::vtable(), Target::Paged, show_image);
  // One row serves both kinds of equation: the function reads the block setting and returns either
  // a block or an inline element.
  map.insert(EquationElem::vtable(), Target::Paged, show_equation);
  // The row is needed although it draws nothing: an element without a rule would reach the
  // collectors and be dropped with a warning, while this one vanishes quietly.
  map.insert(PdfAttachElem::vtable(), Target::Paged, show_nothing);
  map.insert(ArtifactElem::vtable(), Target::Paged, show_body_unchanged);
  // Footnotes, outlines and bibliographies wrap their content in these tags, so the row is what
  // lets the tagged content through to the page.
  map.insert(PdfMarkerTag::vtable(), Target::Paged, show_body_unchanged);
}

}  // namespace runel::rules
