// Typed views of markup: text, emphasis, raw text, links, labels, references, headings, list items,
// content blocks and comments.
//
// Each view is one pointer to its node and must not outlive the tree; see ast_node.h. The decoders
// (`Escape::get`, `Heading::depth`, ...) read the token texts and never fail: malformed text gives
// the stated default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/syntax/ast_node.h"
#include "runel/utils/shared_string.h"

namespace runel::ast {

class Markup {
  RUNEL_AST_VIEW(Markup)
  static const SyntaxNode& placeholder();

  // Expressions including spaces, except the space directly after a statement (let, set, show,
  // import, include), which would otherwise become content.
  AstChildren<Expr> exprs() const;
  // The child at `index` as one of `exprs`, none when it is not one: for a walk that skips ahead.
  std::optional<Expr> expr_at(size_t index) const;
  // The same from a markup node's children already at hand: a walk over a whole document asks it
  // once per child, where fetching the children again cost as much as the cast.
  static std::optional<Expr> item_of(std::span<const SyntaxNode> children, size_t index) {
    const SyntaxNode& child = children[index];
    // The space after a statement belongs to the statement's line, not to the content; judging by
    // the sibling before keeps the walk stateless and so walkable from both ends.
    if (child.kind() == SyntaxKind::Space && index > 0 && is_statement(children[index - 1].kind())) return std::nullopt;
    return Expr::cast_with_space(child);
  }

 private:
  static bool is_statement(SyntaxKind kind) {
    return kind == SyntaxKind::LetBinding || kind == SyntaxKind::SetRule || kind == SyntaxKind::ShowRule ||
           kind == SyntaxKind::ModuleImport || kind == SyntaxKind::ModuleInclude;
  }
};

class Text {
  RUNEL_AST_VIEW(Text)
  const SharedString& get() const;
};

class Space {
  RUNEL_AST_VIEW(Space)
};

class Linebreak {
  RUNEL_AST_VIEW(Linebreak)
};

class Parbreak {
  RUNEL_AST_VIEW(Parbreak)
};

class Escape {
  RUNEL_AST_VIEW(Escape)
  // The escaped character; U+0000 for a unicode escape that names no scalar value.
  char32_t get() const;
};

class Shorthand {
  RUNEL_AST_VIEW(Shorthand)
  // The character of a markup shorthand ("--" is an en dash); U+0000 for an unknown text.
  char32_t get() const;
};

class SmartQuote {
  RUNEL_AST_VIEW(SmartQuote)
  bool double_() const;
};

class Strong {
  RUNEL_AST_VIEW(Strong)
  Markup body() const;
};

class Emph {
  RUNEL_AST_VIEW(Emph)
  Markup body() const;
};

// The language tag of a raw block.
class RawLang {
  RUNEL_AST_VIEW(RawLang)
  const SharedString& get() const;
};

class Raw {
  RUNEL_AST_VIEW(Raw)
  // The text lines, without the trimmed indentation and newlines.
  AstChildren<Text> lines() const;
  // Only blocks (three or more backticks) have a tag.
  std::optional<RawLang> lang() const;
  // Whether the raw text is a block that spans lines.
  bool block() const;
};

class Link {
  RUNEL_AST_VIEW(Link)
  // The link's text as written.
  const SharedString& get() const;
};

class Label {
  RUNEL_AST_VIEW(Label)
  // The name without its angle brackets.
  std::string_view get() const;
};

class ContentBlock {
  RUNEL_AST_VIEW(ContentBlock)
  Markup body() const;
};

class Ref {
  RUNEL_AST_VIEW(Ref)
  // The target without its "@"; empty without a marker.
  std::string_view target() const;
  std::optional<ContentBlock> supplement() const;
};

class Heading {
  RUNEL_AST_VIEW(Heading)
  Markup body() const;
  // The number of equals signs, at least 1.
  size_t depth() const;
};

class ListItem {
  RUNEL_AST_VIEW(ListItem)
  Markup body() const;
};

class EnumItem {
  RUNEL_AST_VIEW(EnumItem)
  // The explicit number of a marker like "12.".
  std::optional<uint64_t> number() const;
  Markup body() const;
};

class TermItem {
  RUNEL_AST_VIEW(TermItem)
  Markup term() const;
  Markup description() const;
};

class LineComment {
  RUNEL_AST_VIEW(LineComment)
  // The text after "//".
  std::string_view text() const;
};

class BlockComment {
  RUNEL_AST_VIEW(BlockComment)
  // The text between "/*" and "*/"; the whole text when it lacks either.
  std::string_view text() const;
};

}  // namespace runel::ast
