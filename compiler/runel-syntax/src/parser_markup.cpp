// Markup: running text with strong and emphasized spans, headings, items, references, equations,
// content blocks and embedded code.
#include "parser_internal.h"

namespace runel::parser {

namespace {

void as_text(Parser& p) {
  p.convert_current(SyntaxKind::Text);
  p.advance();
}

// The whitespace in front of the current token joins the body that is about to be enclosed.
void absorb_trivia(Parser& p) {
  // Both fields must change together: the token then reports no trivia and its previous end
  // coincides with its own start. Callers do this just before enclosing a body that was marked
  // with mark_before_trivia.
  p.current().trivia = 0;
  p.current().prev_end = p.current().start;
}

// Must be called while the marker is still the current token. The column stored with the preceding
// break wins; the lexer works it out from the offset when there is no break or the break carries
// no column.
size_t item_column(Parser& p) {
  const CurrentToken& cur = p.current();
  if (cur.preceding_break && cur.preceding_break->column) return *cur.preceding_break->column;
  return p.lexer().column(cur.start);
}

// The right bracket also ends the span, so in `[*a]` the `]` is left for the enclosing content
// block and the star becomes the error.
void emphasis_span(Parser& p, SyntaxKind delimiter, SyntaxKind kind) {
  p.under_stop_rule(StopRule::AtParagraphBreak(), [&] {
    const size_t m = p.mark();
    p.advance();
    const size_t body = p.mark_before_trivia();
    KindSet stop{SyntaxKind::End, SyntaxKind::RightBracket};
    stop.add(delimiter);
    // A heading, list, enum or term marker right behind the opening delimiter counts as one only
    // if a line break stands between them; otherwise it turns into text.
    markup_run(p, stop, p.has_preceding_break());
    absorb_trivia(p);
    p.enclose(body, SyntaxKind::Markup);
    // Until the enclose below, the node at the mark is still the opening delimiter, so the error
    // lands on that token. Afterwards the same index holds the whole span.
    const bool closed = p.at(delimiter);
    if (closed) p.advance();
    else p.nodes()[m].convert_to_error("unclosed delimiter");
    p.enclose(m, kind);
    SyntaxNode& node = p.nodes()[m];
    // A length of 2 means the two delimiters touch, as in `**`. For `* *` the blank was absorbed
    // into the body, the length is 3 and no warning is given.
    if (closed && node.len() == 2) {
      if (kind == SyntaxKind::Strong) {
        node.warn("no text within stars");
        node.hint("using multiple consecutive stars (e.g. **) has no additional effect");
      } else {
        node.warn("no text within underscores");
        node.hint("using multiple consecutive underscores (e.g. __) has no additional effect");
      }
    }
  });
}

void heading_item(Parser& p) {
  p.under_stop_rule(StopRule::AtLineBreak(), [&] {
    const size_t m = p.mark();
    p.advance();
    const size_t body = p.mark();
    // A label ends the heading without being consumed: in `= Intro <a>` the label is left to the
    // run that called this element, beside the heading rather than inside it.
    markup_run(p, KindSet{SyntaxKind::End, SyntaxKind::Label, SyntaxKind::RightBracket}, p.has_preceding_break());
    p.enclose(body, SyntaxKind::Markup);
    p.enclose(m, SyntaxKind::Heading);
  });
}

// List and enumeration items: the body reaches over the lines indented further than the marker.
void item_entry(Parser& p, SyntaxKind node_kind) {
  const size_t column = item_column(p);
  p.under_stop_rule(StopRule::AtOrBelowColumn(column), [&] {
    const size_t m = p.mark();
    p.advance();
    const size_t body = p.mark();
    // Passing true lets another marker follow on the same line, so an item may begin directly with
    // a nested item.
    markup_run(p, KindSet{SyntaxKind::End, SyntaxKind::RightBracket}, true);
    p.enclose(body, SyntaxKind::Markup);
    p.enclose(m, node_kind);
  });
}

void list_entry(Parser& p) { item_entry(p, SyntaxKind::ListItem); }
void enum_entry(Parser& p) { item_entry(p, SyntaxKind::EnumItem); }

void term_entry(Parser& p) {
  const size_t column = item_column(p);
  p.under_stop_rule(StopRule::AtLineBreak(), [&] {
    const size_t m = p.mark();
    p.advance();
    const size_t term = p.mark();
    // The term itself may not leave its line; it ends at the colon, a label-free set unlike the
    // heading's.
    markup_run(p, KindSet{SyntaxKind::End, SyntaxKind::Colon, SyntaxKind::RightBracket}, p.has_preceding_break());
    p.enclose(term, SyntaxKind::Markup);
    // The description, like a list item's body, reaches over further indented lines.
    p.set_stop_rule(StopRule::AtOrBelowColumn(column));
    // When the colon is missing, the error is reported and the description is still read from the
    // same token, so the item keeps both of its bodies.
    if (p.at(SyntaxKind::Colon)) p.advance();
    else p.report_missing("colon");
    const size_t desc = p.mark();
    markup_run(p, KindSet{SyntaxKind::End, SyntaxKind::RightBracket}, true);
    p.enclose(desc, SyntaxKind::Markup);
    p.enclose(m, SyntaxKind::TermItem);
  });
}

void reference_element(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  // The bracket has to touch the reference. After a space it is left alone, and the surrounding
  // run treats it as an ordinary bracket in text.
  if (p.at_attached(SyntaxKind::LeftBracket)) {
    const size_t b = p.mark();
    bracket_block(p, b);
    p.enclose(b, SyntaxKind::ContentBlock);
  }
  p.enclose(m, SyntaxKind::Ref);
}

}  // namespace

// `nesting` belongs to the calling run and counts the plain brackets open in its text. `at_start`
// says whether a marker may open a block construct here; without it the marker becomes text.
void markup_element(Parser& p, bool at_start, size_t& nesting) {
  if (p.skipped_too_deep(SkipHow::one_group())) return;
  DepthGuard guard(p);
  switch (p.current_kind()) {
    case SyntaxKind::Shebang:
    case SyntaxKind::Text:
    case SyntaxKind::Linebreak:
    case SyntaxKind::Escape:
    case SyntaxKind::Shorthand:
    case SyntaxKind::SmartQuote:
    case SyntaxKind::Raw:
    case SyntaxKind::Link:
    case SyntaxKind::Label: p.advance(); break;
    case SyntaxKind::Star: emphasis_span(p, SyntaxKind::Star, SyntaxKind::Strong); break;
    case SyntaxKind::Underscore: emphasis_span(p, SyntaxKind::Underscore, SyntaxKind::Emph); break;
    case SyntaxKind::Hash: hash_expression(p); break;
    case SyntaxKind::LeftBracket:
      nesting++;
      as_text(p);
      break;
    case SyntaxKind::RightBracket:
      // This bracket pairs with an earlier one kept as text. The other branch is reached when the
      // run's stop set has no right bracket, since such a run does not end here.
      if (nesting > 0) {
        nesting--;
        as_text(p);
      } else {
        p.reject();
        p.hint_last("try using a backslash escape: \\]");
      }
      break;
    case SyntaxKind::HeadingMarker:
      if (at_start) heading_item(p);
      else as_text(p);
      break;
    case SyntaxKind::ListMarker:
      if (at_start) list_entry(p);
      else as_text(p);
      break;
    case SyntaxKind::EnumMarker:
      if (at_start) enum_entry(p);
      else as_text(p);
      break;
    case SyntaxKind::TermMarker:
      if (at_start) term_entry(p);
      else as_text(p);
      break;
    case SyntaxKind::Colon: as_text(p); break;
    case SyntaxKind::Dollar: {
      const size_t m = p.mark();
      // dollar_math leaves its nodes loose from the mark, so the equation has to be enclosed here.
      dollar_math(p, m);
      p.enclose(m, SyntaxKind::Equation);
      break;
    }
    case SyntaxKind::RefMarker: reference_element(p); break;
    default: p.reject(); break;
  }
}

void markup_run(Parser& p, KindSet stop, bool first_at_start) {
  if (p.skipped_too_deep(SkipHow::up_to_set(stop))) return;
  size_t nesting = 0;
  bool at_start = first_at_start;
  for (;;) {
    // While a text bracket is open, `]` does not stop the run. In `[a [b] c]` the inner `[` raises
    // the count to 1, the first `]` lowers it to 0 and the second ends the run. Other stop kinds
    // end it at any count, so an unmatched `[` simply stays text.
    if (p.at_any(stop) && !(p.at(SyntaxKind::RightBracket) && nesting > 0)) break;
    markup_element(p, at_start, nesting);
    at_start = p.has_preceding_break();
  }
}

// `m` must mark the opening bracket, which is the current token. The nodes are left loose from
// there, and the caller encloses them. The Never rule lets the content span lines even inside a
// construct that ends at a line break.
void bracket_block(Parser& p, size_t m) {
  p.in_lex_mode(LexMode::Markup, [&] {
    p.under_closing_rule(StopRule::Never(), [&] {
      p.advance();
      const size_t body = p.mark_before_trivia();
      markup_run(p, KindSet{SyntaxKind::End, SyntaxKind::RightBracket}, true);
      absorb_trivia(p);
      p.enclose(body, SyntaxKind::Markup);
      if (p.at(SyntaxKind::RightBracket)) p.advance_closing();
      else p.nodes()[m].convert_to_error("unclosed delimiter");
    });
  });
}

void dollar_math(Parser& p, size_t m) {
  p.in_lex_mode(LexMode::Math, [&] {
    p.under_closing_rule(StopRule::Never(), [&] {
      p.advance();
      // Unlike a content block's body, this one is marked after the trivia and nothing is
      // absorbed, so blanks beside the dollars stay out of the Math node.
      const size_t body = p.mark();
      // math_sequence has no depth check of its own. Testing here skips the whole equation body at
      // once instead of element by element.
      if (p.too_deep()) {
        p.skip_too_deep(SkipHow::up_to_set(KindSet{SyntaxKind::End, SyntaxKind::Dollar}));
      } else {
        math_sequence(p, KindSet{SyntaxKind::End, SyntaxKind::Dollar});
      }
      p.enclose(body, SyntaxKind::Math);
      if (p.at(SyntaxKind::Dollar)) p.advance_closing();
      else p.nodes()[m].convert_to_error("unclosed delimiter");
    });
  });
}

void hash_expression(Parser& p) {
  p.in_lex_mode_under_rule(LexMode::Code, StopRule::AtLineBreak(), [&] {
    p.advance();
    // The expression must touch the hash. In `# x` the error is reported and `x` is left for the
    // surrounding markup or math.
    if (p.current().trivia > 0 || p.at_end()) {
      p.report_missing("expression");
      return;
    }
    // Remembered now because parsing the expression moves past this token, and the kind decides
    // below how the construct has to end.
    const SyntaxKind first = p.current_kind();
    code_expression(p, true, 0);
    if (STATEMENT_KEYWORDS.contains(first)) {
      // A statement may end at the end of its line or at the bracket of the block around it, as in
      // `[#let x = 1]`; anything else needs a semicolon.
      if (p.at_end() || p.at(SyntaxKind::RightBracket)) return;
      if (p.at(SyntaxKind::Semicolon)) p.advance();
      else p.report_missing("semicolon or line break");
      return;
    }
    // After a plain expression the semicolon is optional and belongs to it only when attached:
    // `#x;` takes it, `#x ;` leaves it behind.
    if (p.at_attached(SyntaxKind::Semicolon)) p.advance();
  });
}

}  // namespace runel::parser
