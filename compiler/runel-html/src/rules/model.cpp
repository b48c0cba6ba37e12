// Document-model elements: the title and headings, figures and captions, footnotes with their
// markers, endnote section and entries, outlines and their entries, references, citation groups,
// bibliographies and the citation style's display elements. The model computes the text as for paged output; these rules wrap it
// in structural elements with the publishing roles.
#include <string>
#include <utility>
#include <vector>

#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/title.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/query.h"
#include "runel/library/introspection/record.h"
#include "runel/library/layout/destination.h"
#include "runel/library/model/outline.h"
#include "runel/library/model/works.h"
#include "runel/utils/fatal.h"

namespace runel::html::rules {

namespace {

// The role travels as a style property and not as an attribute, so it can be put on content that
// is not itself an HTML element, such as the superscript in show_footnote.
Content with_role(Content content, std::string_view role) {
  return std::move(content).styled_with_property(HtmlElem::set_role(SharedString(role)));
}

// Stops the program if the content has no location, since a caller could not go on without one.
// The second argument completes the message, as in "a footnote is not located".
Location located_or_die(const Content& content, std::string_view what) {
  if (!content.header().location) fatal(std::string("internal error: ") + std::string(what) + " is not located");
  return *content.header().location;
}

// Switches off the browser's own markers, because the entries put in these lists can bring their
// own numbers or prefixes.
HtmlElem unstyled_list(HtmlTag tag) {
  HtmlElem list = HtmlElem::new_(tag);
  with_css(list, "list-style-type", "none");
  return list;
}

// Consumes the nodes and recurses once per nesting level. An entry A with one child B becomes a
// list item holding a div with A, followed by a nested list whose item is B. A childless entry
// goes straight into its item, and an empty vector gives an empty list.
Content outline_list(std::vector<OutlineNode> nodes) {
  std::vector<Content> items;
  items.reserve(nodes.size());
  for (OutlineNode& node : nodes) {
    Content body = std::move(node.entry);
    if (!node.children.empty()) {
      // The div keeps the entry apart from the nested list that follows it in the same item.
      body = pack(HtmlElem::new_(names::kDiv).with_body(std::move(body))) + outline_list(std::move(node.children));
    }
    items.push_back(pack(HtmlElem::new_(names::kLi).with_body(std::move(body))));
  }
  return pack(unstyled_list(names::kOl).with_body(Content::sequence(std::move(items))));
}

}  // namespace

// The title takes h1, which is why show_heading starts one rank lower.
SourceResult<Content> show_title(const Content& content, Engine&, StyleChain styles) {
  Content body = RUNEL_TRY(TitleElem::resolve_body(content, styles));
  return as_block(pack(HtmlElem::new_(names::kH1).with_body(std::move(body))).spanned(content.span()));
}

// Builds the heading text, with its number in front if there is one, and then chooses between a
// native heading element and a div with an ARIA role according to the level.
SourceResult<Content> show_heading(const Content& content, Engine& engine, StyleChain styles) {
  const HeadingElem& elem = unpack<HeadingElem>(content);
  Span span = content.span();
  Content body = elem.body;
  if (std::optional<Numbering> numbering = elem.numbering_with(styles)) {
    // A location is demanded only on this path, since the counter is read at the heading's
    // position; an unnumbered heading works without one.
    Location location = located_or_die(content, "a numbered heading");
    Counter counter(CounterKey::selector(Selector::elem(HeadingElem::vtable())));
    Content numbers = RUNEL_TRY(counter.display_at(engine, location, styles, *numbering, span));
    // Number, space and body are joined here, before the rank is chosen, so native and fallback
    // headings carry the same text.
    body = std::move(numbers).spanned(span) + SpaceElem::shared() + std::move(body);
  }
  uint64_t level = elem.resolve_level(styles).get();
  static constexpr HtmlTag kRanks[] = {names::kH2, names::kH3, names::kH4, names::kH5, names::kH6};
  // Level 1 uses index 0 and becomes h2; level 5 uses index 4 and becomes h6. The index relies on
  // the level being at least 1, and a change to the table must change this bound too.
  if (level <= 5) return as_block(pack(HtmlElem::new_(kRanks[level - 1]).with_body(std::move(body))).spanned(span));
  // The rank is shifted by one as in the table, so level 6 is announced as rank 7.
  std::string rank = std::to_string(level + 1);
  engine.sink.warn(
      CompilerDiagnostic::warning_at(span, "heading of level " + std::to_string(level) +
                                               " was transformed to <div role=\"heading\" aria-level=\"" + rank +
                                               "\">, which is not supported by all assistive technology")
          .and_hint_str("HTML only supports <h1> to <h6>, not <h" + rank + ">")
          .and_hint_str("you may want to restructure your document so that it doesn't contain deep headings"));
  // The role and level give assistive technology what the missing element would have said; the
  // export goes on after the warning.
  HtmlElem div = HtmlElem::new_(names::kDiv).with_attr(names::kRole, "heading").with_attr(names::kAriaLevel, rank);
  return as_block(pack(std::move(div).with_body(std::move(body))).spanned(span));
}

SourceResult<Content> show_figure(const Content& content, Engine&, StyleChain styles) {
  const FigureElem& elem = unpack<FigureElem>(content);
  Span span = content.span();
  Content realized = elem.body;
  if (std::optional<Packed<FigureCaption>> caption = elem.caption_with(styles)) {
    Content shown = std::move(*caption).into_content();
    // The position has to be read before the next line moves the caption away.
    bool top = unpack<FigureCaption>(shown).position_with(styles) == OuterVAlignment::Top;
    realized = top ? std::move(shown) + std::move(realized) : std::move(realized) + std::move(shown);
  }
  // Added after the caption is placed, so the break ends the figure whichever side the caption is
  // on.
  realized += ParbreakElem::shared().spanned(span);
  return as_block(pack(HtmlElem::new_(names::kFigure).with_body(std::move(realized))).spanned(span));
}

// The caption's text comes from realize and any error there is passed on; this rule adds only the
// element, which show_figure has already placed before or after the body.
SourceResult<Content> show_figure_caption(const Content& content, Engine& engine, StyleChain styles) {
  Content realized = RUNEL_TRY(FigureCaption::realize(content, engine, styles));
  return as_block(pack(HtmlElem::new_(names::kFigcaption).with_body(std::move(realized))).spanned(content.span()));
}

// Emits only the reference in the running text: the number in superscript, then a marker. The
// note's own text is written by show_footnote_container.
SourceResult<Content> show_footnote(const Content& content, Engine& engine, StyleChain styles) {
  Span span = content.span();
  Content number = RUNEL_TRY(FootnoteElem::realize(content, engine, styles));
  SuperElem super;
  super.body = std::move(number);
  Content sup = with_role(pack(std::move(super)), "doc-noteref").spanned(span);
  return HElem::hole() + std::move(sup) + pack(FootnoteMarker{}).spanned(span);
}

// The marker only shows that the default footnote rule ran; it has no HTML form.
SourceResult<Content> show_footnote_marker(const Content&, Engine&, StyleChain) { return Content::empty(); }

// Collects the footnotes by querying the document, turns each into a list item holding a footnote
// entry, and wraps the list in an endnotes section.
SourceResult<Content> show_footnote_container(const Content& content, Engine& engine, StyleChain) {
  Location location = located_or_die(content, "the footnote container");
  Span span = content.span();
  std::optional<Location> document = record_introspection(engine, DocumentIntrospection{{location, span}});
  Selector selector = Selector::elem(FootnoteElem::vtable());
  // If the container lies in a document, only that document's footnotes are wanted; otherwise the
  // selector stays open and matches all of them.
  if (document) {
    MessageResult<LocatableSelector> ancestor = LocatableSelector::from_selector(Selector::location(*document));
    if (ancestor.is_err()) fatal("internal error: a location selector is not locatable");
    selector = selector.within(ancestor.release_value());
  }
  QueryResult notes = record_introspection(engine, QueryIntrospection{{std::move(selector), span}});
  std::vector<Content> items;
  for (const Content& note : notes) {
    // A footnote that refers to another one has no entry of its own.
    if (unpack<FootnoteElem>(note).body.as_reference()) continue;
    Location note_location = located_or_die(note, "a footnote");
    std::optional<Packed<FootnoteElem>> packed = Packed<FootnoteElem>::from(note);
    Content entry = pack(FootnoteEntry{std::move(*packed), {}, {}, {}, {}}).spanned(note.span());
    HtmlElem li = HtmlElem::new_(names::kLi);
    li.with_body(std::move(entry));
    // The item records the footnote in the text as its parent, although it is placed in the
    // endnotes.
    li.parent = note_location;
    // The footnote already holds its own location, so the item gets a variant derived from it, and
    // the two stay distinct.
    items.push_back(pack(std::move(li)).located(note_location.variant(1)).spanned(note.span()));
  }
  // Checked after the loop, so a document whose notes all refer to other notes also gets no empty
  // section.
  if (items.empty()) return Content::empty();
  Content list = pack(unstyled_list(names::kOl).with_body(Content::sequence(std::move(items))));
  HtmlElem section = HtmlElem::new_(names::kSection).with_attr(names::kRole, "doc-endnotes");
  return as_block(pack(std::move(section).with_body(std::move(list))).spanned(span));
}

// Returns the back link and the body side by side without a wrapper, since the container has
// already put the entry in a list item.
SourceResult<Content> show_footnote_entry(const Content& content, Engine& engine, StyleChain styles) {
  FootnoteEntryParts parts = RUNEL_TRY(FootnoteEntry::realize(content, engine, styles));
  Content prefix = with_role(std::move(parts.prefix), "doc-backlink").spanned(content.span());
  return std::move(prefix) + std::move(parts.body);
}

// Takes the optional title and the entry tree from the model and nests the tree through
// outline_list inside a navigation element. A missing title adds nothing; a failing tree fails the
// whole rule.
SourceResult<Content> show_outline(const Content& content, Engine& engine, StyleChain styles) {
  std::optional<Content> title = OutlineElem::realize_title(content, styles);
  std::vector<OutlineNode> tree = RUNEL_TRY(OutlineElem::realize_tree(content, engine, styles));
  Content body = title.value_or(Content::empty()) + outline_list(std::move(tree));
  HtmlElem nav = HtmlElem::new_(names::kNav).with_attr(names::kRole, "doc-toc");
  return as_block(pack(std::move(nav).with_body(std::move(body))).spanned(content.span()));
}

// Joins prefix, separator and body, and then makes the whole text one link to the element it
// stands for. Nesting is not handled here; outline_list has done it.
SourceResult<Content> show_outline_entry(const Content& content, Engine& engine, StyleChain styles) {
  const OutlineEntry& entry = unpack<OutlineEntry>(content);
  Span span = content.span();
  HintedResult<Content> body = OutlineEntry::resolve_body(content);
  if (body.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, body.error().message())});
  Context context(std::nullopt, styles);
  std::optional<Content> prefix = RUNEL_TRY(OutlineEntry::resolve_prefix(content, engine, context, span));
  Content realized = body.release_value();
  if (prefix) {
    // A figure supplies its own separator between prefix and text; other elements get a plain
    // space.
    Content separator = entry.element.is<FigureElem>() ? unpack<FigureElem>(entry.element).resolve_separator(styles)
                                                       : SpaceElem::shared();
    // The class gives stylesheets a handle on the prefix apart from the entry's text.
    HtmlElem span_elem = HtmlElem::new_(names::kSpan).with_attr(names::kClass, "prefix");
    std::vector<Content> seq;
    seq.push_back(pack(std::move(span_elem).with_body(std::move(*prefix))).spanned(span));
    seq.push_back(std::move(separator));
    seq.push_back(std::move(realized));
    realized = Content::sequence(std::move(seq));
  }
  // Without a location there is nothing to link to, so the entry fails rather than turning into
  // plain text.
  HintedResult<Location> location = OutlineEntry::element_location(content);
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  // Returned as a link element and not as an anchor, which leaves the href to show_link.
  LinkElem link;
  link.dest = LinkTarget{Destination::location(location.value())};
  link.body = std::move(realized);
  return pack(std::move(link));
}

// The model's result is used as it is, with no element or role of its own around it.
SourceResult<Content> show_ref(const Content& content, Engine& engine, StyleChain styles) {
  return RefElem::realize(content, engine, styles);
}

// The role covers the realized group as a whole, not the single citations in it.
SourceResult<Content> show_cite_group(const Content& content, Engine& engine, StyleChain) {
  Content realized = RUNEL_TRY(CiteGroup::realize(content, engine));
  return with_role(std::move(realized), "doc-biblioref");
}

// Looks up the references rendered for this bibliography by its location, makes a list item of
// each, and puts title and list in a section.
SourceResult<Content> show_bibliography(const Content& content, Engine& engine, StyleChain styles) {
  Location location = located_or_die(content, "a bibliography");
  Span span = content.span();
  std::shared_ptr<const Works> works = RUNEL_TRY(Works::generate(engine, span));
  // This is a borrowed pointer obtained from works, so works must stay in scope until its last use
  // below.
  const RenderedReferences* rendered = RUNEL_TRY(works->bibliography(location, span));
  std::optional<Content> title = BibliographyElem::realize_title(content, styles);
  std::vector<Content> items;
  items.reserve(rendered->entries.size());
  for (const ReferenceEntry& entry : rendered->entries) {
    Content body = entry.reference;
    if (entry.prefix) {
      Content prefix = *entry.prefix;
      // Only a prefix that is a direct link leads back to a citation and gets the role; other
      // prefixes stay plain.
      if (prefix.is<DirectLinkElem>()) prefix = with_role(std::move(prefix), "doc-backlink");
      HtmlElem label = HtmlElem::new_(names::kSpan).with_attr(names::kClass, "prefix");
      std::vector<Content> seq;
      seq.push_back(pack(std::move(label).with_body(std::move(prefix))).spanned(span));
      seq.push_back(SpaceElem::shared());
      seq.push_back(std::move(body));
      body = Content::sequence(std::move(seq));
    }
    // The item takes the location supplied with the entry, so that links aimed at that location
    // lead here.
    items.push_back(pack(HtmlElem::new_(names::kLi).with_body(std::move(body))).located(entry.backlink).spanned(span));
  }
  Content list = pack(unstyled_list(names::kUl).with_body(Content::sequence(std::move(items)))).spanned(span);
  HtmlElem section = HtmlElem::new_(names::kSection).with_attr(names::kRole, "doc-bibliography");
  // Only a class is set; the indent itself has to come from a stylesheet.
  if (rendered->hanging_indent) section = std::move(section).with_attr(names::kClass, "hanging-indent");
  Content body = title.value_or(Content::empty()) + std::move(list);
  return as_block(pack(std::move(section).with_body(std::move(body))).spanned(span));
}

// Stays inline, so it can stand within a reference's text; show_csl_indent by contrast makes a
// block.
SourceResult<Content> show_csl_light(const Content& content, Engine&, StyleChain) {
  HtmlElem span = HtmlElem::new_(names::kSpan).with_attr(names::kClass, "light");
  return pack(std::move(span).with_body(unpack<CslLightElem>(content).body));
}

SourceResult<Content> show_csl_indent(const Content& content, Engine&, StyleChain) {
  HtmlElem div = HtmlElem::new_(names::kDiv).with_attr(names::kClass, "indent");
  return as_block(pack(std::move(div).with_body(unpack<CslIndentElem>(content).body)).spanned(content.span()));
}

}  // namespace runel::html::rules
