/*
 * Chooses a highlight tag for a syntax node from its kind, and looks at the parent or neighbouring
 * leaves where the kind alone is ambiguous. `highlight` is the entry point: it settles most kinds
 * in one switch and hands hashes and identifiers to two helpers. The hash helper calls `highlight`
 * again on the first leaf of the expression that follows, so a hash and that leaf agree. An empty
 * result means the node has no tag of its own. The names of tags come from a constant table
 * indexed by the tag's value.
 */
#include "runel/syntax/highlight.h"

#include <iterator>
#include <ostream>

#include "runel/syntax/linked_node.h"

namespace runel {

namespace {

struct TagInfo {
  // The variant's identifier exactly as the .def file spells it, made into text by the
  // preprocessor's `#` operator.
  std::string_view debug;
  std::string_view scope;
};

// A tag's numeric value is its row number here, so the .def order has to match those values; the
// assertion below compares only the counts.
constexpr TagInfo kTags[] = {
#define RUNEL_HIGHLIGHT_TAG(variant, scope_name) {#variant, scope_name},
#include "runel/syntax/highlight_tag.def"
};
static_assert(std::size(kTags) == HighlightTag::kCount);

using Tag = std::optional<HighlightTag>;

bool parent_is(const LinkedNode& node, SyntaxKind kind) {
  const LinkedNode* parent = node.parent();
  return parent && parent->kind() == kind;
}

// A missing neighbour, as at either end of the tree, counts as a mismatch.
bool is_kind(const std::optional<LinkedNode>& node, SyntaxKind kind) { return node && node->kind() == kind; }

// The expressions that may follow a hash directly; the hash takes the colour of their first leaf.
bool is_hash_expression(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::Ident:
    case SyntaxKind::None:
    case SyntaxKind::Auto:
    case SyntaxKind::Bool:
    case SyntaxKind::Int:
    case SyntaxKind::Float:
    case SyntaxKind::Numeric:
    case SyntaxKind::Str:
    case SyntaxKind::CodeBlock:
    case SyntaxKind::ContentBlock:
    case SyntaxKind::Parenthesized:
    case SyntaxKind::Array:
    case SyntaxKind::Dict:
    case SyntaxKind::FieldAccess:
    case SyntaxKind::FuncCall:
    case SyntaxKind::LetBinding:
    case SyntaxKind::SetRule:
    case SyntaxKind::ShowRule:
    case SyntaxKind::Contextual:
    case SyntaxKind::Conditional:
    case SyntaxKind::WhileLoop:
    case SyntaxKind::ForLoop:
    case SyntaxKind::ModuleImport:
    case SyntaxKind::ModuleInclude:
    case SyntaxKind::LoopBreak:
    case SyntaxKind::LoopContinue:
    case SyntaxKind::FuncReturn:
      return true;
    default:
      return false;
  }
}

// In `#f(x)` the next sibling is the whole call and its first leaf is `f`, which is tagged
// Function, so the hash is too. In `#[x]` that leaf is the bracket, which gives Punctuation.
Tag highlight_hash(const LinkedNode& node) {
  std::optional<LinkedNode> next = node.next_sibling();
  if (!next || !is_hash_expression(next->kind())) return std::nullopt;
  std::optional<LinkedNode> leaf = next->leftmost_leaf();
  if (!leaf) return std::nullopt;
  return highlight(*leaf);
}

// An identifier is a function when a call's arguments follow it directly (or it names a show
// rule's transformation), and interpolated when it is the code embedded after a hash.
// The field of an access takes the colour of the identifier it is accessed on; chains are as long
// as the input, so that step back along the chain is a loop, not a recursion.
Tag highlight_ident(const LinkedNode& start) {
  LinkedNode node = start;
  for (;;) {
    std::optional<LinkedNode> next = node.next_leaf();
    // The next leaf may lie beyond a gap, so offsets decide adjacency: an identifier at 4 of
    // length 1 is followed directly only by a leaf at 5.
    if (next && next->offset() == node.offset() + node.len()) {
      if (next->kind() == SyntaxKind::LeftBracket && parent_is(*next, SyntaxKind::ContentBlock)) {
        return HighlightTag::Function;
      }
      // Params covers a function's definition as well as its calls. A parenthesis under another
      // parent does not make the name a function.
      if (next->kind() == SyntaxKind::LeftParen &&
          (parent_is(*next, SyntaxKind::Args) || parent_is(*next, SyntaxKind::MathArgs) ||
           parent_is(*next, SyntaxKind::Params))) {
        return HighlightTag::Function;
      }
    }
    // This comes after the call test, so a called math identifier is still a Function. Only Ident
    // nodes go further.
    if (node.kind() == SyntaxKind::MathIdent) return HighlightTag::Interpolated;

    // Climb to the outermost access, so that for `b` in `#a.b` the leaf before `top` is the hash
    // and not the dot.
    LinkedNode top = node;
    while (parent_is(top, SyntaxKind::FieldAccess)) top = *top.parent();

    // Either side of the colon counts, but the leaf itself must touch it: in `show a.b: f`, `b`
    // and `f` qualify and `a` does not.
    if (parent_is(top, SyntaxKind::ShowRule) &&
        (is_kind(next, SyntaxKind::Colon) || is_kind(node.prev_leaf(), SyntaxKind::Colon))) {
      return HighlightTag::Function;
    }
    if (is_kind(top.prev_leaf(), SyntaxKind::Hash)) return HighlightTag::Interpolated;

    // With `x.y` where `x` is a MathIdent, `y` steps back to `x` and ends as Interpolated. Each
    // step moves to an earlier leaf, so the loop ends; a target such as a closing parenthesis
    // stops it without a tag.
    std::optional<LinkedNode> prev = node.prev_leaf();
    if (!is_kind(prev, SyntaxKind::Dot)) return std::nullopt;
    std::optional<LinkedNode> target = prev->prev_leaf();
    if (!is_kind(target, SyntaxKind::Ident) && !is_kind(target, SyntaxKind::MathIdent)) return std::nullopt;
    node = *target;
  }
}

}  // namespace

// The index is not checked here: `m_value` must be below `kCount`.
std::string_view HighlightTag::scope_name() const { return kTags[m_value].scope; }
std::string_view HighlightTag::debug_name() const { return kTags[m_value].debug; }

std::ostream& operator<<(std::ostream& out, HighlightTag tag) { return out << tag.debug_name(); }

std::optional<HighlightTag> highlight(const LinkedNode& node) {
  SyntaxKind kind = node.kind();
  // Keywords are settled first, so no case below sees a kind that `is_keyword` accepts.
  if (kind.is_keyword()) return HighlightTag::Keyword;
  switch (kind) {
    case SyntaxKind::Error:
      return HighlightTag::Error;
    case SyntaxKind::Shebang:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
      return HighlightTag::Comment;
    case SyntaxKind::Linebreak:
    case SyntaxKind::Escape:
    case SyntaxKind::Shorthand:
    case SyntaxKind::MathShorthand:
      return HighlightTag::Escape;
    case SyntaxKind::Strong:
      return HighlightTag::Strong;
    case SyntaxKind::Emph:
      return HighlightTag::Emph;
    case SyntaxKind::Link:
      return HighlightTag::Link;
    case SyntaxKind::Raw:
      return HighlightTag::Raw;
    case SyntaxKind::Label:
      return HighlightTag::Label;
    case SyntaxKind::Ref:
      return HighlightTag::Ref;
    case SyntaxKind::Heading:
      return HighlightTag::Heading;
    case SyntaxKind::ListMarker:
    case SyntaxKind::EnumMarker:
    case SyntaxKind::TermMarker:
      return HighlightTag::ListMarker;
    case SyntaxKind::Markup:
      // A term item can hold more than one Markup child; the one right before the colon is the
      // term.
      if (parent_is(node, SyntaxKind::TermItem) && node.next_sibling_kind() == SyntaxKind::Colon) {
        return HighlightTag::ListTerm;
      }
      return std::nullopt;
    case SyntaxKind::Dollar:
      return HighlightTag::MathDelimiter;
    case SyntaxKind::MathAlignPoint:
    case SyntaxKind::MathPrimes:
    case SyntaxKind::Hat:
    case SyntaxKind::Root:
      return HighlightTag::MathOperator;
    case SyntaxKind::Slash:
      if (parent_is(node, SyntaxKind::MathFrac)) return HighlightTag::MathOperator;
      return HighlightTag::Operator;
    case SyntaxKind::Underscore:
      if (parent_is(node, SyntaxKind::MathAttach)) return HighlightTag::MathOperator;
      return std::nullopt;
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
    case SyntaxKind::LeftBracket:
    case SyntaxKind::RightBracket:
    case SyntaxKind::Comma:
    case SyntaxKind::Semicolon:
    case SyntaxKind::Colon:
    case SyntaxKind::Dot:
      return HighlightTag::Punctuation;
    case SyntaxKind::LeftParen:
    case SyntaxKind::RightParen:
      // Only parentheses placed directly in a Math node get the math tag; those of an argument
      // list stay Punctuation.
      if (parent_is(node, SyntaxKind::Math)) return HighlightTag::MathPunctuation;
      return HighlightTag::Punctuation;
    case SyntaxKind::Star:
      // Here the star is a delimiter, and the enclosing Strong node already carries the tag.
      if (parent_is(node, SyntaxKind::Strong)) return std::nullopt;
      return HighlightTag::Operator;
    case SyntaxKind::Eq:
      if (parent_is(node, SyntaxKind::Heading)) return std::nullopt;
      return HighlightTag::Operator;
    case SyntaxKind::Plus:
    case SyntaxKind::Minus:
    case SyntaxKind::EqEq:
    case SyntaxKind::ExclEq:
    case SyntaxKind::Lt:
    case SyntaxKind::LtEq:
    case SyntaxKind::Gt:
    case SyntaxKind::GtEq:
    case SyntaxKind::PlusEq:
    case SyntaxKind::HyphEq:
    case SyntaxKind::StarEq:
    case SyntaxKind::SlashEq:
    case SyntaxKind::Dots:
    case SyntaxKind::Arrow:
      return HighlightTag::Operator;
    case SyntaxKind::Bool:
      return HighlightTag::Keyword;
    case SyntaxKind::Int:
    case SyntaxKind::Float:
    case SyntaxKind::Numeric:
      return HighlightTag::Number;
    case SyntaxKind::Str:
      return HighlightTag::String;
    case SyntaxKind::Hash:
      return highlight_hash(node);
    case SyntaxKind::Ident:
    case SyntaxKind::MathIdent:
      return highlight_ident(node);
    default:
      return std::nullopt;
  }
}

}  // namespace runel
