// The rule functions of the paged target, by library area, which `rules::register_` enters.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/regions.h"
#include "runel/library/text/text_internals.h"

namespace runel::rules {

// Text styling.
// Raw text: its lines joined by line breaks; a block is aligned and put in a block.
SourceResult<Content> show_raw(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_strong(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_emph(const Content& content, Engine& engine, StyleChain styles);
// The body with the settings of a sub- or superscript: lengths become ems of the text size, a
// baseline shift is stored pointing up; an automatic shift or size is left to the font.
Content apply_script_shift(StyleChain styles, Content body, bool typographic, const Smart<Length>& baseline,
                           const Smart<Length>& size, ScriptKind kind);
SourceResult<Content> show_sub(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_super(const Content& content, Engine& engine, StyleChain styles);
// The body with one decoration added inside those around it.
SourceResult<Content> show_underline(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_overline(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_strike(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_highlight(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_smallcaps(const Content& content, Engine& engine, StyleChain styles);
// The body in a link marker for the destination, resolved now, with its alternative text.
SourceResult<Content> show_link(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_direct_link(const Content& content, Engine& engine, StyleChain styles);

// Document model.
SourceResult<Content> show_link_marker(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_title(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_heading(const Content& content, Engine& engine, StyleChain styles);
// A figure's body and caption in a block, floated when placed; a caption's text in a block.
SourceResult<Content> show_figure(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_figure_caption(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_divider(const Content& content, Engine& engine, StyleChain styles);
// A footnote's marker, a superscript number; its entry, the indented number and the note.
SourceResult<Content> show_footnote(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_footnote_entry(const Content& content, Engine& engine, StyleChain styles);
// An outline's title over its lines; one line, indented and linked to the element it lists.
SourceResult<Content> show_outline(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_outline_entry(const Content& content, Engine& engine, StyleChain styles);
// A reference as its target shows it; a quote between quotes or in a pad with its attribution.
SourceResult<Content> show_ref(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_quote(const Content& content, Engine& engine, StyleChain styles);
// A bibliography's title over its entries: a grid of labels and references when the style labels
// them, else a block per entry; a citation group as the document's works render it; the parts of
// entries that the style lightens or indents.
SourceResult<Content> show_bibliography(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_cite_group(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_csl_light(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_csl_indent(const Content& content, Engine& engine, StyleChain styles);
// Bullet and numbered lists are blocks over their layouts, preceded by a weak spacing when tight;
// a term list is a padded stack of its items.
SourceResult<Content> show_list(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_enum(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_terms(const Content& content, Engine& engine, StyleChain styles);

// Layout.
SourceResult<Content> show_align(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_hide(const Content& content, Engine& engine, StyleChain styles);
// A block whose body lays the element's body out in columns.
SourceResult<Content> show_columns(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_layout(const Content& content, Engine& engine, StyleChain styles);
// Blocks whose multi-region body is the element's layout.
SourceResult<Content> show_pad(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_stack(const Content& content, Engine& engine, StyleChain styles);
// A block that does not break, whose single-region body is the repeat layout.
SourceResult<Content> show_repeat(const Content& content, Engine& engine, StyleChain styles);
// The multi-region body of the `layout` element's block.
SourceResult<Fragment> layout_by_function(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                          Regions regions);
// Blocks whose multi-region body is the grid or table layout, breakable as the block's default says.
SourceResult<Content> show_grid(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_table(const Content& content, Engine& engine, StyleChain styles);
// A cell's body padded by its inset unless every side is zero (automatic and unset sides are),
// and aligned unless its alignment is automatic.
Content pad_and_align_cell(Content body, const Smart<Sides<std::optional<Rel<Length>>>>& inset,
                           const Smart<Alignment>& align);
SourceResult<Content> show_grid_cell(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_table_cell(const Content& content, Engine& engine, StyleChain styles);
// Blocks that do not break, whose body is the transform's layout.
SourceResult<Content> show_move(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_rotate(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_scale(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_skew(const Content& content, Engine& engine, StyleChain styles);

// Visualisation: the shapes.
SourceResult<Content> show_line(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_rect(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_square(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_ellipse(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_circle(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_curve(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_polygon(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_image(const Content& content, Engine& engine, StyleChain styles);

// Mathematics: a display equation is a block over its layout, an inline one an inline element.
SourceResult<Content> show_equation(const Content& content, Engine& engine, StyleChain styles);

// Elements that are transparent for paged output (raw lines, artifacts, PDF marker tags) and the
// PDF attachment, which draws nothing.
SourceResult<Content> show_body_unchanged(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_nothing(const Content& content, Engine& engine, StyleChain styles);

}  // namespace runel::rules
