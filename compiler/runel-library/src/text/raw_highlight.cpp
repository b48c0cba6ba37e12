// Highlighting raw text: choosing the theme and the highlighter, Runel's own highlighter over its
// syntax tree, and turning a highlighting style into styled text.
#include "text/raw_highlight.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runel/highlight/highlighter.h"
#include "runel/highlight/syntax_set.h"
#include "runel/highlight/theme.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/paint.h"
#include "runel/syntax/highlight.h"
#include "runel/syntax/lexer.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/parser.h"

namespace runel {

namespace {

Content raw_line(size_t index, int64_t count, SharedString text, Content body, Span span) {
  return pack(RawLine{static_cast<int64_t>(index) + 1, count, std::move(text), std::move(body)}).spanned(span);
}

// Without highlighting a line's body is its text.
Content plain_body(const RawTextLine& line) { return TextElem::packed(line.text).spanned(line.span); }

RawLines plain_lines(const SharedVec<RawTextLine>& prepared) {
  const auto count = static_cast<int64_t>(prepared.size());
  RawLines lines;
  lines.items.reserve(prepared.size());
  for (size_t i = 0; i < prepared.size(); i++) {
    const RawTextLine& line = prepared[i];
    lines.items.push(raw_line(i, count, line.text, plain_body(line), line.span));
  }
  return lines;
}

// What every piece of one run shares.
struct PieceStyler {
  highlighting::Rgba default_fg;
  Target target;
  const Routines& routines;

  // The piece's text, offset within the line's span by the bytes before it, coloured when the
  // style's colour is not the theme's default, then strong, emphasised and underlined as the
  // style's bits say.
  Content operator()(std::string_view text, highlighting::Style style, Span span, size_t offset) const {
    Content piece = TextElem::packed(SharedString(text)).spanned(span);
    SharedVec<HashedStyle> styles;
    if (offset > 0) styles.emplace(TextElem::set_span_offset(offset));
    std::optional<Color> color;
    if (style.foreground != default_fg) {
      const highlighting::Rgba c = style.foreground;
      color = Color(ProcessColor::rgb(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
      if (target != Target::Html) styles.emplace(TextElem::set_fill(Paint(*color)));
    }
    if (!styles.empty()) piece = std::move(piece).styled_with_map(Styles::from_entries(std::move(styles)));
    if (color && target == Target::Html) piece = routines.html_span_filled(std::move(piece), *color);
    if (style.font_style & highlighting::kBold) piece = pack(StrongElem{std::nullopt, std::move(piece)}).spanned(span);
    if (style.font_style & highlighting::kItalic) piece = pack(EmphElem{std::move(piece)}).spanned(span);
    if (style.font_style & highlighting::kUnderline) {
      UnderlineElem underline{};
      underline.body = std::move(piece);
      piece = pack(std::move(underline)).spanned(span);
    }
    return piece;
  }
};

// Lines through a grammar engine's highlighter; a line the engine fails on (its search gave up,
// its stack grew too deep) keeps its text, uncoloured, as without highlighting.
RawLines grammar_lines(const SharedVec<RawTextLine>& prepared, const highlighting::SyntaxSet& set, size_t syntax,
                       const highlighting::Theme& theme, const PieceStyler& styler) {
  highlighting::Highlighter highlighter(set, syntax, theme);
  const auto count = static_cast<int64_t>(prepared.size());
  RawLines lines;
  lines.items.reserve(prepared.size());
  for (size_t i = 0; i < prepared.size(); i++) {
    const RawTextLine& line = prepared[i];
    const std::string_view text = line.text.view();
    auto styled = highlighter.line(text);
    if (styled.is_err()) {
      lines.items.push(raw_line(i, count, line.text, plain_body(line), line.span));
      continue;
    }
    std::vector<Content> pieces;
    pieces.reserve(styled.value().size());
    for (const highlighting::StyledPiece& piece : styled.value()) {
      pieces.push_back(styler(text.substr(piece.start, piece.end - piece.start), piece.style, line.span, piece.start));
    }
    lines.items.push(raw_line(i, count, line.text, Content::sequence(std::move(pieces)), line.span));
  }
  return lines;
}

enum class RunelMode : uint8_t { Markup, Code, Math };

std::optional<RunelMode> runel_mode(std::string_view lang) {
  if (lang == "rnl" || lang == "runel") return RunelMode::Markup;
  if (lang == "rnlc") return RunelMode::Code;
  if (lang == "rnlm") return RunelMode::Math;
  return std::nullopt;
}

// Runel's own sources: the prepared lines joined and parsed, each leaf styled by the scopes of the
// tags above it, and the pieces regrouped into lines at the line breaks inside leaves.
class RunelHighlighter {
 public:
  RunelHighlighter(const SharedVec<RawTextLine>& prepared, const highlighting::Theme& theme, const PieceStyler& styler)
      : m_prepared(prepared), m_theme(theme), m_styler(styler), m_count(static_cast<int64_t>(prepared.size())) {}

  RawLines run(RunelMode mode) {
    for (size_t i = 0; i < m_prepared.size(); i++) {
      if (i > 0) m_text += '\n';
      m_text += m_prepared[i].text.view();
    }
    const SyntaxNode root = mode == RunelMode::Code   ? parse_code(m_text)
                            : mode == RunelMode::Math ? parse_math(m_text)
                                                      : parse(m_text);
    walk(LinkedNode(root));
    if (!m_pieces.empty()) close_line(m_text.size());
    return std::move(m_lines);
  }

 private:
  struct Frame {
    LinkedChildren children;
    size_t depth;
  };

  // Depth first with a stack of its own: the parser bounds how deep trees nest, but not how small
  // a thread's stack may be.
  void walk(const LinkedNode& root) {
    std::vector<Frame> frames;
    if (root->children().empty()) {
      leaf(root);
      return;
    }
    frames.push_back(Frame{root.children(), 0});
    while (!frames.empty()) {
      std::optional<LinkedNode> child = frames.back().children.next();
      if (!child) {
        frames.pop_back();
        continue;
      }
      m_tags.resize(frames.back().depth);
      if (std::optional<HighlightTag> tag = highlight(*child)) m_tags.push_back(tag->to_u8());
      if ((*child)->children().empty()) {
        leaf(*child);
      } else {
        frames.push_back(Frame{child->children(), m_tags.size()});
      }
    }
  }

  // The theme's style for the current tags, resolved once per distinct stack.
  highlighting::Style style() {
    auto [it, fresh] = m_styles.try_emplace(m_tags);
    if (fresh) {
      std::vector<std::string> scopes;
      scopes.reserve(m_tags.size());
      for (char byte : m_tags) {
        scopes.emplace_back(HighlightTag(static_cast<HighlightTag::Value>(byte)).scope_name());
      }
      it->second = m_theme.resolve(scopes);
    }
    return it->second;
  }

  // A leaf that holds line breaks (comments, strings, spaces) closes a line at each; the parts
  // are views into the text, so a break of any length is stepped over.
  void leaf(const LinkedNode& node) {
    const highlighting::Style leaf_style = style();
    const std::string_view text = node->leaf_text().view();
    const size_t start = node.offset();
    size_t previous_end = 0;
    bool first = true;
    for (std::string_view part : lexer::split_newlines(text)) {
      const size_t at = start + static_cast<size_t>(part.data() - text.data());
      if (!first) {
        close_line(start + previous_end);
        m_line_start = at;
        m_line++;
      }
      first = false;
      // Neighbours of one style become one piece: a paragraph of plain words is one text, not one
      // per word and space.
      if (!m_pieces.empty() && m_pieces.back().style == leaf_style) {
        m_pieces.back().end = at + part.size();
      } else {
        m_pieces.push_back(Piece{at, at + part.size(), leaf_style});
      }
      previous_end = at + part.size() - start;
    }
  }

  Span line_span(size_t index) const { return index < m_prepared.size() ? m_prepared[index].span : Span::detached(); }

  void close_line(size_t end) {
    const std::string_view text(m_text);
    const Span span = line_span(m_line);
    std::vector<Content> pieces;
    pieces.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
      pieces.push_back(
          m_styler(text.substr(piece.start, piece.end - piece.start), piece.style, span, piece.start - m_line_start));
    }
    m_lines.items.push(raw_line(m_line, m_count, SharedString(text.substr(m_line_start, end - m_line_start)),
                                Content::sequence(std::move(pieces)), span));
    m_pieces.clear();
  }

  // A piece not yet built: its byte range in the joined text and its style.
  struct Piece {
    size_t start, end;
    highlighting::Style style;
  };

  const SharedVec<RawTextLine>& m_prepared;
  const highlighting::Theme& m_theme;
  const PieceStyler& m_styler;
  const int64_t m_count;
  std::string m_text;
  std::string m_tags;  // the tags' bytes, outermost first
  std::unordered_map<std::string, highlighting::Style> m_styles;
  std::vector<Piece> m_pieces;  // of the current line
  size_t m_line = 0, m_line_start = 0;
  RawLines m_lines;
};

}  // namespace

RawLines highlight_with_grammars(const SharedVec<RawTextLine>& prepared, std::string_view lang,
                                 const RawThemeSetting& theme_setting, const RawSyntaxes& syntaxes, Target target,
                                 const Routines& routines) {
  if (theme_setting.is_custom() && !theme_setting.custom_value()) return plain_lines(prepared);
  const highlighting::Theme& theme =
      theme_setting.is_auto() ? highlighting::default_theme() : theme_setting.custom_value()->derived.get();
  const PieceStyler styler{theme.default_foreground(), target, routines};

  if (std::optional<RunelMode> mode = runel_mode(lang)) return RunelHighlighter(prepared, theme, styler).run(*mode);

  // The user's sets in fold order, the collection last; the first set that knows the language wins.
  for (const RawSyntax& user : syntaxes.derived) {
    if (std::optional<size_t> syntax = user.get().find(lang)) {
      return grammar_lines(prepared, user.get(), *syntax, theme, styler);
    }
  }
  const highlighting::SyntaxSet& builtin = highlighting::SyntaxSet::builtin();
  if (std::optional<size_t> syntax = builtin.find(lang))
    return grammar_lines(prepared, builtin, *syntax, theme, styler);
  return plain_lines(prepared);
}

}  // namespace runel
