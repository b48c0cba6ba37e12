// The HTML target's show rules, one function per element; `register_rules` installs them.
#pragma once

#include "runel/library/diag.h"

namespace runel {
// Declarations are enough here, since a function can be declared with incomplete parameter and
// return types. A file that defines or calls a rule needs the full definitions.
class Content;
class StyleChain;
struct Engine;
}  // namespace runel

namespace runel::html::rules {

using Rule = SourceResult<Content> (*)(const Content& content, Engine& engine, StyleChain styles);

// Every rule has the same signature, the one named by the alias above, so that the map can store
// them alike. A rule gets its element as generic content, reports errors through the result, and
// sends warnings to the engine's sink.
SourceResult<Content> show_par(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_strong(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_emph(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_sub(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_super(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_highlight(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_strike(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_underline(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_overline(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_smallcaps(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_divider(const Content& content, Engine& engine, StyleChain styles);
// The content must be a list element, because the rule unpacks it without testing. The same holds
// for the other rules that unpack their element.
SourceResult<Content> show_list(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_enum(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_terms(const Content& content, Engine& engine, StyleChain styles);
// Fails if the target can't be resolved to an address. A link to a page position is not an error;
// it gives a warning and an anchor without an address.
SourceResult<Content> show_link(const Content& content, Engine& engine, StyleChain styles);
// Gives back a link element rather than HTML, so it relies on the link rule being applied to its
// result.
SourceResult<Content> show_direct_link(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_raw(const Content& content, Engine& engine, StyleChain styles);
// A raw line, and a frame on paged output: the body as it is.
SourceResult<Content> show_body(const Content& content, Engine& engine, StyleChain styles);
// Returns bare content for an inline quote, and for a block a quotation followed by its
// attribution, if any.
SourceResult<Content> show_quote(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_title(const Content& content, Engine& engine, StyleChain styles);
// A numbered heading must have a location, or the program stops. Levels above 5 produce a warning
// but still succeed.
SourceResult<Content> show_heading(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_figure(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_figure_caption(const Content& content, Engine& engine, StyleChain styles);
// Gives the reference only; the text of the note appears where the container is shown.
SourceResult<Content> show_footnote(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_footnote_marker(const Content& content, Engine& engine, StyleChain styles);
// Needs a located container. The result is empty content when no footnote has an entry to show.
SourceResult<Content> show_footnote_container(const Content& content, Engine& engine, StyleChain styles);
// Produces loose inline content, meant to stand in the list item that the container rule builds.
SourceResult<Content> show_footnote_entry(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_outline(const Content& content, Engine& engine, StyleChain styles);
// Fails if the entry's body can't be resolved or its element has no location to link to.
SourceResult<Content> show_outline_entry(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_ref(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_cite_group(const Content& content, Engine& engine, StyleChain styles);
// Needs a located bibliography, as the location selects which rendered references are shown.
SourceResult<Content> show_bibliography(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_csl_light(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_csl_indent(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_table(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_table_cell(const Content& content, Engine& engine, StyleChain styles);
// Decoding happens within the rule, so an image that can't be decoded surfaces as an error here.
SourceResult<Content> show_image(const Content& content, Engine& engine, StyleChain styles);
SourceResult<Content> show_equation(const Content& content, Engine& engine, StyleChain styles);

}  // namespace runel::html::rules
