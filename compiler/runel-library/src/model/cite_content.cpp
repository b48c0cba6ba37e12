/*
 * Turns the citation processor's output tree into document content by recursive descent.
 * `convert_node` picks the conversion by the node's variant, and for an element it calls
 * `convert_nodes`, which converts the children in order and joins them into one sequence.
 * Left-margin parts can leave that flow and gather in the caller's `prefix`, which is handed down
 * through the recursion. `plain_text_of` and `has_margin_part` walk the same tree without building
 * content, so their cases have to stay in step with those of `convert_node`.
 */
#include "cite_content.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/string_span.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/model/link.h"
#include "runel/library/text/text_elem.h"
#include "runel/syntax/linked_node.h"

namespace runel::cite_content {

namespace {

// Content that already has a span keeps it, so a more precise position from deeper down is not
// overwritten by the citation's.
Content with_span(Content content, Span span) {
  if (content.span().is_detached()) content.set_span(span);
  return content;
}

// Each wrapper around the one before; the small capitals and light wrappers have no span.
Content apply_formatting(Content content, const csl::OutputFormatting& f) {
  // Taken once, before any wrapping: the content is moved into each wrapper, and after the small
  // capitals one, which gets no span, `content.span()` would no longer give the position of the
  // text.
  Span span = content.span();
  if (f.font_style == csl::FontStyle::Italic) {
    EmphElem emph;
    emph.body = std::move(content);
    content = pack(std::move(emph)).spanned(span);
  }
  if (f.font_variant == csl::FontVariant::SmallCaps) {
    SmallcapsElem caps;
    caps.body = std::move(content);
    content = pack(std::move(caps));
  }
  if (f.font_weight == csl::FontWeight::Bold) {
    StrongElem strong;
    strong.body = std::move(content);
    content = pack(std::move(strong)).spanned(span);
  } else if (f.font_weight == csl::FontWeight::Light) {
    content = pack(CslLightElem{std::move(content)});
  }
  if (f.text_decoration == csl::TextDecoration::Underline) {
    UnderlineElem underline;
    underline.body = std::move(content);
    content = pack(std::move(underline)).spanned(span);
  }
  if (f.vertical_align == csl::VerticalAlign::Sup) {
    SuperElem super;
    super.body = std::move(content);
    content = HElem::hole() + pack(std::move(super)).spanned(span);
  } else if (f.vertical_align == csl::VerticalAlign::Sub) {
    SubElem sub;
    sub.body = std::move(content);
    content = HElem::hole() + pack(std::move(sub)).spanned(span);
  }
  return content;
}

Content text(std::string_view s, bool trim, Span span) {
  if (trim) {
    // The search gives `npos` for empty or all-blank text, and `substr(npos)` would throw, so that
    // case becomes the empty string. "  (see" becomes "(see".
    size_t start = s.find_first_not_of(" \t\n\r");
    s = start == std::string_view::npos ? std::string_view() : s.substr(start);
  }
  return TextElem::packed(SharedString(s)).spanned(span);
}

// Typeset against no document, with a sink of its own that is dropped; a failure shows the text.
Content math(const RenderContext& context, const std::string& source) {
  // Evaluation needs both the routine and a library. With either missing, control falls through to
  // the plain text below, so math cannot make a conversion fail.
  if (context.routines != nullptr && context.routines->eval_string != nullptr && context.library != nullptr) {
    Sink dropped;
    Context none;
    SourceResult<Value> value =
        context.routines->eval_string(context.world, *context.library, dropped, &EmptyIntrospector::shared(), none,
                                      source, StringSpan(context.span), SyntaxMode::Math, Scope::new_());
    if (value.is_ok()) return display(value.release_value());
  }
  return TextElem::packed(SharedString(source)).spanned(context.span);
}

}  // namespace

// `trim` acts on a node that is itself text. An element converts its children with trimming off,
// and the text of a link is not trimmed either.
MessageResult<Content> convert_node(const RenderContext& context, const csl::OutputNode& node,
                                    std::optional<Content>* prefix, bool trim) {
  if (const auto* t = std::get_if<csl::OutputText>(&node.node)) {
    return apply_formatting(text(t->text, trim, context.span), t->formatting);
  }
  if (const auto* e = std::get_if<csl::OutputElement>(&node.node)) {
    // A block or indented element withholds the prefix from its children. With a null prefix the
    // left-margin branch below is skipped, so a margin part nested in such an element stays in
    // place inside it.
    bool boxed = e->display == csl::Display::Block || e->display == csl::Display::Indent;
    Content content = RUNEL_TRY(convert_nodes(context, e->children, boxed ? nullptr : prefix, false));
    if (e->display == csl::Display::Block) {
      content = with_span(BlockElem::packed(std::move(content)), context.span);
    } else if (e->display == csl::Display::Indent) {
      content = with_span(pack(CslIndentElem{std::move(content)}), context.span);
    } else if (e->display == csl::Display::LeftMargin && prefix != nullptr) {
      // The first margin part starts the prefix and later ones are appended in tree order. The
      // empty content returned afterwards takes the part's place in the parent's sequence, so the
      // part does not show twice.
      if (*prefix) {
        **prefix += content;
      } else {
        *prefix = std::move(content);
      }
      return Content::empty();
    }
    content = with_span(std::move(content), context.span);
    // A link needs three things: a cited-item marker, a lookup function, and a location from that
    // lookup. If one is missing, the content is returned unlinked.
    if (e->marker && e->marker->kind == csl::Marker::Kind::CitedItem && context.link) {
      if (std::optional<Location> target = context.link(e->marker->index)) {
        std::string text;
        // `cheap` stays true while the children can be read as text straight from the tree. The
        // `&&` skips the remaining children after the first refusal, and the partial `text` is
        // then ignored in favour of reading the converted content. The alternative text has to be
        // finished before `content` is moved into the link.
        bool cheap = true;
        for (const csl::OutputNode& child : e->children) cheap = cheap && plain_text_of(child, text);
        SharedString alt = cheap ? SharedString(text) : plain_text(content);
        content = pack(DirectLinkElem{*target, std::move(content), std::move(alt)});
      }
    }
    return content;
  }
  if (const auto* m = std::get_if<csl::OutputMath>(&node.node)) return math(context, m->text);
  if (const auto* l = std::get_if<csl::OutputLink>(&node.node)) {
    // A refused URL ends the whole conversion, since the message passes up through the enclosing
    // `convert_nodes` calls.
    SharedString url = RUNEL_TRY(link::check_url(SharedString(l->url)));
    Content body = apply_formatting(text(l->text.text, false, context.span), l->text.formatting);
    return pack(LinkElem{LinkTarget{Destination::url(std::move(url))}, std::move(body)}).spanned(context.span);
  }
  // The one variant left. `std::get` throws for any other alternative, so a new node kind needs
  // its own branch above this line.
  const auto& p = std::get<csl::OutputPlaceholder>(node.node);
  // Without a lookup, or when the lookup has no supplement for this citation, the placeholder
  // turns into empty content.
  std::optional<Content> supplement = context.supplement ? context.supplement(p.citation) : std::nullopt;
  return apply_formatting(supplement.value_or(Content::empty()), p.formatting);
}

MessageResult<Content> convert_nodes(const RenderContext& context, const csl::OutputNodes& nodes,
                                     std::optional<Content>* prefix, bool citation) {
  std::vector<Content> out;
  out.reserve(nodes.size());
  // An error drops the sequence built so far, but margin parts already moved into `prefix` stay
  // there.
  for (size_t i = 0; i < nodes.size(); i++) {
    out.push_back(RUNEL_TRY(convert_node(context, nodes[i], prefix, citation && i == 0)));
  }
  return Content::sequence(std::move(out));
}

// On false, `out` can already hold the text of earlier nodes, so the caller must discard it: the
// children "a" and a superscript "2" leave "a" in `out`.
bool plain_text_of(const csl::OutputNode& node, std::string& out) {
  if (const auto* t = std::get_if<csl::OutputText>(&node.node)) {
    if (t->formatting.vertical_align == csl::VerticalAlign::Sup ||
        t->formatting.vertical_align == csl::VerticalAlign::Sub) {
      return false;
    }
    out += t->text;
    return true;
  }
  const auto* e = std::get_if<csl::OutputElement>(&node.node);
  // A left-margin part is refused because the tree alone does not tell whether its text stays in
  // the flow: that depends on the prefix given to the converter.
  if (e == nullptr || e->display == csl::Display::Block || e->display == csl::Display::Indent ||
      e->display == csl::Display::LeftMargin) {
    return false;
  }
  for (const csl::OutputNode& child : e->children) {
    if (!plain_text_of(child, out)) return false;
  }
  return true;
}

bool has_margin_part(const csl::OutputNodes& nodes) {
  for (const csl::OutputNode& node : nodes) {
    const auto* e = std::get_if<csl::OutputElement>(&node.node);
    // Skips the displays for which `convert_node` withholds the prefix. A margin part inside a
    // block gives false, while one inside a plain inline element is found by the recursion and
    // gives true.
    if (e == nullptr || e->display == csl::Display::Block || e->display == csl::Display::Indent) continue;
    if (e->display == csl::Display::LeftMargin || has_margin_part(e->children)) return true;
  }
  return false;
}

}  // namespace runel::cite_content
