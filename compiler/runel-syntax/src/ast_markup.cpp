/*
 * Implements the typed views over markup syntax nodes. The accessors read the wrapped node's
 * children or leaf text at the time of the call and keep no state of their own. A required part
 * that is absent, such as a body, comes back as a view of a static placeholder node, while an
 * optional part comes back as nullopt. Escapes, shorthands and enum numbers are decoded here from
 * their source text, with the child lookups and character helpers taken from detail.
 */
#include "runel/syntax/ast_markup.h"

#include <charconv>

#include "ast_util.h"
#include "runel/utils/fatal.h"

namespace runel::ast {

namespace {

// AstChildren hands over just the first child and the current one, so the index is recovered by
// pointer difference. The span ends at the current child: for the third child the index is 2 and
// the span holds 3 nodes, so item_of can look back but not ahead.
std::optional<Expr> markup_item(const SyntaxNode* first, const SyntaxNode* child) {
  const size_t index = static_cast<size_t>(child - first);
  return Markup::item_of({first, index + 1}, index);
}

// The byte range covers LF, VT, FF and CR. NEL, U+2028 and U+2029 take several bytes in UTF-8 and
// are searched for as sequences.
bool has_line_break(std::string_view text) {
  for (char c : text)
    if (c >= '\n' && c <= '\r') return true;
  return text.find("\xC2\x85") != std::string_view::npos || text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

}  // namespace

const SyntaxNode& Markup::placeholder() {
  // Views keep a pointer to their node, so the placeholder must outlive them; a function-local
  // static is built once, on first use.
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Markup, SharedString());
  return node;
}

AstChildren<Expr> Markup::exprs() const { return AstChildren<Expr>(m_node->children(), markup_item); }

std::optional<Expr> Markup::expr_at(size_t index) const { return item_of(m_node->children(), index); }

const SharedString& Text::get() const { return m_node->leaf_text(); }

char32_t Escape::get() const {
  std::string_view text = m_node->leaf_text();
  if (text.empty() || text[0] != '\\') fatal("escape sequence must start with a backslash");
  if (text.substr(1, 2) == "u{") {
    std::string_view rest = text.substr(3);
    return detail::hex_scalar(rest.substr(0, detail::hex_run(rest))).value_or(U'\0');
  }
  // A lone backslash has no character to decode, and next_char must not be called at the end of
  // the text.
  if (text.size() == 1) return U'\0';
  size_t pos = 1;
  return detail::next_char(text, pos);
}

char32_t Shorthand::get() const {
  struct Entry {
    std::string_view text;
    char32_t c;
  };
  // Entries are compared with the whole leaf text, so their order does not matter: "--" cannot be
  // taken for "-".
  static constexpr Entry kTable[] = {
      {"...", U'\u2026'}, {"~", U'\u00A0'}, {"-", U'\u2212'},
      {"--", U'\u2013'},  {"---", U'\u2014'}, {"-?", U'\u00AD'},
  };
  std::string_view text = m_node->leaf_text();
  for (const Entry& entry : kTable)
    if (entry.text == text) return entry.c;
  return U'\0';
}

bool SmartQuote::double_() const { return m_node->leaf_text() == "\""; }

Markup Strong::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

Markup Emph::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

const SharedString& RawLang::get() const { return m_node->leaf_text(); }

AstChildren<Text> Raw::lines() const { return AstChildren<Text>(m_node->children(), detail::cast_child<Text>); }

std::optional<RawLang> Raw::lang() const {
  const SyntaxNode* delim = detail::first_of(*m_node, SyntaxKind::RawDelim);
  // A language tag counts only behind a delimiter of at least three bytes; with a shorter one a
  // RawLang child is ignored.
  if (!delim || delim->len() < 3) return std::nullopt;
  return detail::first_cast<RawLang>(*m_node);
}

// Two conditions must hold: a delimiter of three or more, and a line break within the trimmed
// parts. Breaks inside Text children are not considered.
bool Raw::block() const {
  const SyntaxNode* delim = detail::first_of(*m_node, SyntaxKind::RawDelim);
  if (!delim || delim->len() < 3) return false;
  for (const SyntaxNode& child : m_node->children())
    if (child.kind() == SyntaxKind::RawTrimmed && has_line_break(child.leaf_text())) return true;
  return false;
}

const SharedString& Link::get() const { return m_node->leaf_text(); }

// The result is a view into the leaf text and must not outlive it. "<intro>" gives "intro", and
// "<>" gives an empty view.
std::string_view Label::get() const {
  std::string_view text = m_node->leaf_text();
  while (!text.empty() && text.front() == '<') text.remove_prefix(1);
  while (!text.empty() && text.back() == '>') text.remove_suffix(1);
  return text;
}

Markup ContentBlock::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

std::string_view Ref::target() const {
  const SyntaxNode* marker = detail::first_of(*m_node, SyntaxKind::RefMarker);
  if (!marker) return {};
  std::string_view text = marker->leaf_text();
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  return text;
}

std::optional<ContentBlock> Ref::supplement() const { return detail::last_cast<ContentBlock>(*m_node); }

Markup Heading::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

size_t Heading::depth() const {
  const SyntaxNode* marker = detail::first_of(*m_node, SyntaxKind::HeadingMarker);
  // A missing or empty marker counts as level one, so the depth is never zero; "===" gives 3.
  if (!marker || marker->leaf_text().empty()) return 1;
  return marker->leaf_text().size();
}

Markup ListItem::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

// Returns the number of the first marker that parses: "12." and "+12" both give 12. A marker
// without a number, such as "+", is passed over.
std::optional<uint64_t> EnumItem::number() const {
  for (const SyntaxNode& child : m_node->children()) {
    if (child.kind() != SyntaxKind::EnumMarker) continue;
    std::string_view text = child.leaf_text();
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars alone would also take a sign after the plus.
    if (text.empty() || text.front() < '0' || text.front() > '9') continue;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for 64 bits sets ec, and trailing characters leave end short of the text.
    // Either way the marker yields no number.
    if (ec == std::errc() && end == text.data() + text.size()) return value;
  }
  return std::nullopt;
}

Markup EnumItem::body() const { return detail::first_or_placeholder<Markup>(*m_node); }

Markup TermItem::term() const { return detail::first_or_placeholder<Markup>(*m_node); }

// The term is the first Markup child and the description the last, so an item with one Markup
// child returns it for both.
Markup TermItem::description() const { return detail::last_or_placeholder<Markup>(*m_node); }

std::string_view LineComment::text() const {
  std::string_view text = m_node->leaf_text();
  if (text.starts_with("//")) text.remove_prefix(2);
  return text;
}

std::string_view BlockComment::text() const {
  std::string_view text = m_node->leaf_text();
  if (text.size() >= 4 && text.starts_with("/*") && text.ends_with("*/")) return text.substr(2, text.size() - 4);
  return text;
}

}  // namespace runel::ast
