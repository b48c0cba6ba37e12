#include "runel/syntax/syntax_node.h"

#include <memory>
#include <new>
#include <string>

#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"
#include "syntax_node_records.h"

namespace runel {

using Access = SyntaxNodeAccess;
using Variant = SyntaxNode::Variant;
using InnerNode = SyntaxNodeAccess::InnerNode;
using ErrorNode = SyntaxNodeAccess::ErrorNode;
using WarnedNode = SyntaxNodeAccess::WarnedNode;

// ---- Helpers -------------------------------------------------------------------------------------

namespace {

void write_hints(StableHasher& h, const SharedVec<SyntaxHint>& hints) {
  h.write_length_prefix(hints.size());
  for (const SyntaxHint& hint : hints) {
    h.write_str(hint.text.view());
    stable_hash(h, hint.range);
  }
}

SharedVec<Hint> diag_hints(Span span, const SharedVec<SyntaxHint>& hints) {
  SharedVec<Hint> out;
  out.reserve(hints.size());
  for (const SyntaxHint& hint : hints) {
    DiagSpan at = hint.range ? DiagSpan::with_sub_range(span, *hint.range) : DiagSpan();
    out.push(Hint{at, hint.text});
  }
  return out;
}

bool has_ranges(const SharedVec<SyntaxHint>& hints) {
  for (const SyntaxHint& hint : hints)
    if (hint.range) return true;
  return false;
}

// Clears the sub-range of every hint, copying a shared list only when one has a range.
void clear_hint_ranges(SharedVec<SyntaxHint>& hints) {
  if (!has_ranges(hints)) return;
  for (SyntaxHint& hint : hints.make_mut()) hint.range.reset();
}

void map_hint_ranges(SharedVec<SyntaxHint>& hints, const OffsetMapper& mapper, uint64_t base) {
  if (!has_ranges(hints)) return;
  for (SyntaxHint& hint : hints.make_mut())
    if (hint.range) hint.range = mapper.map_sub_range(base, *hint.range);
}

void append_text(const SyntaxNode& node, std::string& out) {
  if (node.is_inner()) {
    for (const SyntaxNode& child : node.children()) append_text(child, out);
    return;
  }
  out += node.leaf_text().view();
}

void check_sub_range(const SyntaxNode& node, IndexRange range) {
  if (range.second > node.len()) fatal("assertion failed: end <= self.len()");
  if (range.first >= range.second) fatal("a valid sub-range");
}

}  // namespace

// ---- Payload plumbing: the union member named by m_variant is the live one ------------------------

void SyntaxNodeAccess::destroy(SyntaxNode& n) {
  switch (n.m_variant) {
    case Variant::Leaf: std::destroy_at(&n.m_text); break;
    case Variant::Inner: std::destroy_at(&n.m_inner); break;
    case Variant::Error: std::destroy_at(&n.m_error); break;
    case Variant::Warned: std::destroy_at(&n.m_warned); break;
  }
}

void SyntaxNodeAccess::copy_into(SyntaxNode& dst, const SyntaxNode& src) {
  dst.m_kind = src.m_kind;
  dst.m_variant = src.m_variant;
  dst.m_span = src.m_span;
  switch (src.m_variant) {
    case Variant::Leaf: new (&dst.m_text) SharedString(src.m_text); break;
    case Variant::Inner: new (&dst.m_inner) Arc<InnerNode>(src.m_inner); break;
    case Variant::Error: new (&dst.m_error) Arc<ErrorNode>(src.m_error); break;
    case Variant::Warned: new (&dst.m_warned) Arc<WarnedNode>(src.m_warned); break;
  }
}

void SyntaxNodeAccess::move_into(SyntaxNode& dst, SyntaxNode& src) noexcept {
  dst.m_kind = src.m_kind;
  dst.m_variant = src.m_variant;
  dst.m_span = src.m_span;
  switch (src.m_variant) {
    case Variant::Leaf: new (&dst.m_text) SharedString(std::move(src.m_text)); break;
    case Variant::Inner: new (&dst.m_inner) Arc<InnerNode>(std::move(src.m_inner)); break;
    case Variant::Error: new (&dst.m_error) Arc<ErrorNode>(std::move(src.m_error)); break;
    case Variant::Warned: new (&dst.m_warned) Arc<WarnedNode>(std::move(src.m_warned)); break;
  }
  destroy(src);
  new (&src.m_text) SharedString();
  src.m_kind = SyntaxKind::End;
  src.m_variant = Variant::Leaf;
  src.m_span = Span::detached();
}

void SyntaxNodeAccess::set(SyntaxNode& n, SyntaxKind kind, InnerNode record) {
  destroy(n);
  new (&n.m_inner) Arc<InnerNode>(Arc<InnerNode>::make(std::move(record)));
  n.m_kind = kind;
  n.m_variant = Variant::Inner;
}

void SyntaxNodeAccess::set(SyntaxNode& n, SyntaxKind kind, ErrorNode record) {
  destroy(n);
  new (&n.m_error) Arc<ErrorNode>(Arc<ErrorNode>::make(std::move(record)));
  n.m_kind = kind;
  n.m_variant = Variant::Error;
}

void SyntaxNodeAccess::set(SyntaxNode& n, SyntaxKind kind, WarnedNode record) {
  destroy(n);
  new (&n.m_warned) Arc<WarnedNode>(Arc<WarnedNode>::make(std::move(record)));
  n.m_kind = kind;
  n.m_variant = Variant::Warned;
}

SharedVec<SyntaxHint>& SyntaxNodeAccess::hints_mut(SyntaxNode& n) {
  if (n.m_variant == Variant::Error) return n.m_error.make_mut().hints;
  if (n.m_variant == Variant::Warned) return n.m_warned.make_mut().hints;
  fatal("expected an error or warning");
}

void SyntaxNodeAccess::wrap_warned(SyntaxNode& n, std::optional<SubRange> range, SharedString message) {
  SyntaxNode wrapped(std::move(n));
  SyntaxKind kind = wrapped.m_kind;
  Span span = wrapped.m_span;
  wrapped.m_span = Span::detached();
  set(n, kind, WarnedNode{std::move(wrapped), {}, range, std::move(message)});
  n.m_span = span;
}

void SyntaxNodeAccess::collect(const SyntaxNode& node, SyntaxDiagnostics& out) {
  const SyntaxNode* at = &node;
  while (at->m_variant == Variant::Warned) {
    const WarnedNode& w = *at->m_warned;
    DiagSpan span = w.range ? DiagSpan::with_sub_range(node.m_span, *w.range) : DiagSpan::from(node.m_span);
    out.warnings.push_back(
        SyntaxDiagnostic{span, diag_hints(node.m_span, w.hints), w.message, SyntaxSeverity::Warning});
    at = &w.node;
  }
  switch (at->m_variant) {
    case Variant::Inner: {
      const InnerNode& rec = *at->m_inner;
      if (!rec.erroneous && !rec.warned) return;
      for (const SyntaxNode& child : rec.children) collect(child, out);
      return;
    }
    case Variant::Error: {
      const ErrorNode& rec = *at->m_error;
      out.errors.push_back(SyntaxDiagnostic{DiagSpan::from(node.m_span), diag_hints(node.m_span, rec.hints),
                                            rec.message, SyntaxSeverity::Error});
      return;
    }
    case Variant::Leaf:
    case Variant::Warned: return;
  }
}

void SyntaxNodeAccess::hash_body(const SyntaxNode& n, StableHasher& h) {
  switch (n.m_variant) {
    case Variant::Leaf: h.write_str(n.m_text.view()); return;
    case Variant::Inner: {
      const InnerNode& rec = *n.m_inner;
      h.write_usize(rec.len);
      h.write_usize(rec.descendants);
      h.write_u8(rec.erroneous ? 1 : 0);
      h.write_u8(rec.warned ? 1 : 0);
      h.write_u64(rec.upper);
      h.write_length_prefix(rec.children.size());
      for (const SyntaxNode& child : rec.children) child.hash(h);
      return;
    }
    case Variant::Error: {
      const ErrorNode& rec = *n.m_error;
      h.write_str(rec.text.view());
      h.write_str(rec.message.view());
      write_hints(h, rec.hints);
      return;
    }
    case Variant::Warned: {
      const WarnedNode& rec = *n.m_warned;
      rec.node.hash_content(h);
      stable_hash(h, rec.range);
      h.write_str(rec.message.view());
      write_hints(h, rec.hints);
      return;
    }
  }
}

bool SyntaxNodeAccess::body_eq(const SyntaxNode& a, const SyntaxNode& b) {
  switch (a.m_variant) {
    case Variant::Leaf: return a.m_text == b.m_text;
    case Variant::Inner: {
      const InnerNode& x = *a.m_inner;
      const InnerNode& y = *b.m_inner;
      if (x.len != y.len || x.descendants != y.descendants || x.erroneous != y.erroneous ||
          x.warned != y.warned || x.children.size() != y.children.size())
        return false;
      for (size_t i = 0; i < x.children.size(); i++)
        if (!x.children[i].spanless_eq(y.children[i])) return false;
      return true;
    }
    case Variant::Error: {
      if (a.m_error.ptr_eq(b.m_error)) return true;
      const ErrorNode& x = *a.m_error;
      const ErrorNode& y = *b.m_error;
      return x.text == y.text && x.message == y.message && x.hints == y.hints;
    }
    case Variant::Warned: {
      const WarnedNode& x = *a.m_warned;
      const WarnedNode& y = *b.m_warned;
      if (x.message != y.message || !(x.hints == y.hints)) return false;
      if (x.node.m_variant != y.node.m_variant) return false;
      return body_eq(x.node, y.node);
    }
  }
  return false;
}

void SyntaxNodeAccess::synthesize(SyntaxNode& node, Span span) {
  node.m_span = span;
  SyntaxNode* at = &node;
  while (at->m_variant == Variant::Warned) {
    WarnedNode& w = at->m_warned.make_mut();
    w.range.reset();
    clear_hint_ranges(w.hints);
    at = &w.node;
  }
  if (at->m_variant == Variant::Inner) {
    InnerNode& rec = at->m_inner.make_mut();
    rec.upper = span.number();
    for (SyntaxNode& child : rec.children) synthesize(child, span);
  } else if (at->m_variant == Variant::Error) {
    // Error records are shared widely; copy one only when something changes.
    if (has_ranges(at->m_error->hints)) clear_hint_ranges(at->m_error.make_mut().hints);
  }
}

void SyntaxNodeAccess::synthesize_mapped(SyntaxNode& node, FileId file, const OffsetMapper& mapper, uint64_t offset) {
  auto [start, end] = mapper.map_range(offset, offset + node.len());
  Span span = Span::from_raw_range(file, start, end);
  node.m_span = span;
  SyntaxNode* at = &node;
  while (at->m_variant == Variant::Warned) {
    WarnedNode& w = at->m_warned.make_mut();
    if (w.range) w.range = mapper.map_sub_range(offset, *w.range);
    map_hint_ranges(w.hints, mapper, offset);
    at = &w.node;
  }
  if (at->m_variant == Variant::Inner) {
    InnerNode& rec = at->m_inner.make_mut();
    rec.upper = span.number();
    uint64_t child_offset = offset;
    for (SyntaxNode& child : rec.children) {
      synthesize_mapped(child, file, mapper, child_offset);
      child_offset += child.len();
    }
  } else if (at->m_variant == Variant::Error) {
    if (has_ranges(at->m_error->hints)) map_hint_ranges(at->m_error.make_mut().hints, mapper, offset);
  }
}


// ---- Construction --------------------------------------------------------------------------------

SyntaxNode::SyntaxNode() : m_kind(SyntaxKind::End), m_variant(Variant::Leaf), m_span(Span::detached()), m_text() {}

SyntaxNode::SyntaxNode(const SyntaxNode& other) { Access::copy_into(*this, other); }

SyntaxNode::SyntaxNode(SyntaxNode&& other) noexcept { Access::move_into(*this, other); }

SyntaxNode& SyntaxNode::operator=(const SyntaxNode& other) {
  if (this == &other) return *this;
  // Copy first: `other` may live inside the payload released below.
  SyntaxNode copy(other);
  return *this = std::move(copy);
}

SyntaxNode& SyntaxNode::operator=(SyntaxNode&& other) noexcept {
  if (this == &other) return *this;
  SyntaxNode taken(std::move(other));
  Access::destroy(*this);
  Access::move_into(*this, taken);
  return *this;
}

SyntaxNode::~SyntaxNode() { Access::destroy(*this); }

SyntaxNode SyntaxNode::leaf(SyntaxKind kind, SharedString text) {
  SyntaxNode node;
  node.m_kind = kind;
  node.m_text = std::move(text);
  return node;
}

SyntaxNode SyntaxNode::inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  InnerNode rec;
  for (const SyntaxNode& child : children) {
    rec.len += child.len();
    rec.descendants += child.descendants();
  }
  Access::Flags flags = Access::flags_of(children);
  rec.erroneous = flags.erroneous;
  rec.warned = flags.warned;
  rec.children = std::move(children);
  SyntaxNode node;
  Access::set(node, kind, std::move(rec));
  return node;
}

SyntaxNode SyntaxNode::error(SharedString message, SharedString text) {
  SyntaxNode node;
  Access::set(node, SyntaxKind::Error, ErrorNode{{}, std::move(text), std::move(message)});
  return node;
}

// ---- Reading -------------------------------------------------------------------------------------

SyntaxNode::Variant SyntaxNode::variant() const { return m_variant; }

bool SyntaxNode::is_leaf() const { return Access::through(*this).m_variant == Variant::Leaf; }
bool SyntaxNode::is_inner() const { return Access::through(*this).m_variant == Variant::Inner; }
bool SyntaxNode::is_error() const { return Access::through(*this).m_variant == Variant::Error; }

size_t SyntaxNode::len() const {
  const SyntaxNode& core = Access::through(*this);
  switch (core.m_variant) {
    case Variant::Leaf: return core.m_text.size();
    case Variant::Inner: return core.m_inner->len;
    case Variant::Error: return core.m_error->text.size();
    case Variant::Warned: break;
  }
  return 0;
}

const SharedString& SyntaxNode::leaf_text() const {
  static const SharedString kEmpty;
  const SyntaxNode& core = Access::through(*this);
  if (core.m_variant == Variant::Leaf) return core.m_text;
  if (core.m_variant == Variant::Error) return core.m_error->text;
  return kEmpty;
}

std::span<const SyntaxNode> SyntaxNode::children() const {
  if (const InnerNode* rec = Access::inner(*this)) return rec->children;
  return {};
}

size_t SyntaxNode::descendants() const {
  if (const InnerNode* rec = Access::inner(*this)) return rec->descendants;
  return 1;
}

bool SyntaxNode::erroneous() const {
  const SyntaxNode& core = Access::through(*this);
  if (core.m_variant == Variant::Error) return true;
  if (core.m_variant == Variant::Inner) return core.m_inner->erroneous;
  return false;
}

bool SyntaxNode::warned() const {
  if (m_variant == Variant::Warned) return true;
  if (m_variant == Variant::Inner) return m_inner->warned;
  return false;
}

uint64_t SyntaxNode::upper() const {
  if (const InnerNode* rec = Access::inner(*this)) return rec->upper;
  return m_span.number() + 1;
}

SharedString SyntaxNode::full_text() const {
  if (!is_inner()) return leaf_text();
  size_t n = len();
  if (n <= SharedString::kInlineCapacity) {
    std::string small;
    append_text(*this, small);
    return SharedString(small);
  }
  // Reserve exactly once so that long subtrees do not regrow the buffer per leaf.
  std::string text;
  text.reserve(n);
  append_text(*this, text);
  return SharedString(text);
}

bool SyntaxNode::spanless_eq(const SyntaxNode& other) const {
  if (m_kind != other.m_kind || m_variant != other.m_variant) return false;
  return Access::body_eq(*this, other);
}

SyntaxDiagnostics SyntaxNode::errors_and_warnings() const {
  SyntaxDiagnostics out;
  Access::collect(*this, out);
  return out;
}

void SyntaxNode::hash_content(StableHasher& hasher) const {
  hasher.write_usize(static_cast<uint64_t>(m_variant));
  Access::hash_body(*this, hasher);
  m_kind.hash(hasher);
}

void SyntaxNode::hash(StableHasher& hasher) const {
  hash_content(hasher);
  m_span.hash(hasher);
}

// ---- Changing a node in place --------------------------------------------------------------------

void SyntaxNode::convert_to_error(SharedString message) {
  if (m_kind == SyntaxKind::Error) return;
  SharedString text = full_text();
  *this = error(std::move(message), std::move(text));
}

void SyntaxNode::expected(std::string_view what) {
  SyntaxKind found = m_kind;
  std::string message = "expected ";
  message += what;
  message += ", found ";
  message += found.name();
  convert_to_error(SharedString(message));
  if (found.is_keyword() && (what == "pattern" || what == "identifier")) {
    std::string_view text = leaf_text().view();
    std::string hint_text = "keyword `";
    hint_text += text;
    hint_text += "` is not allowed as an identifier; try `";
    hint_text += text;
    hint_text += "_` instead";
    hint(SharedString(hint_text));
  }
}

void SyntaxNode::unexpected() {
  std::string message = "unexpected ";
  message += m_kind.name();
  convert_to_error(SharedString(message));
}

void SyntaxNode::convert_to_kind(SyntaxKind kind) {
  if (kind == SyntaxKind::Error) fatal("cannot convert to an error, use `convert_to_error` instead");
  if (m_kind == SyntaxKind::Error) fatal("cannot convert an error to a different kind");
  m_kind = kind;
  SyntaxNode* at = this;
  while (at->m_variant == Variant::Warned) {
    at = &at->m_warned.make_mut().node;
    at->m_kind = kind;
  }
}

void SyntaxNode::hint(SharedString text) { Access::hints_mut(*this).push(SyntaxHint{std::move(text), std::nullopt}); }

void SyntaxNode::spanned_hint(IndexRange range, SharedString text) {
  check_sub_range(*this, range);
  Access::hints_mut(*this).push(SyntaxHint{std::move(text), SubRange::saturating(range.first, range.second)});
}

SyntaxNode SyntaxNode::with_hints(const SharedVec<SyntaxHint>& hints) && {
  Access::hints_mut(*this).extend(hints.as_slice());
  return std::move(*this);
}

void SyntaxNode::warn(SharedString message) { Access::wrap_warned(*this, std::nullopt, std::move(message)); }

void SyntaxNode::spanned_warn(IndexRange range, SharedString message) {
  check_sub_range(*this, range);
  Access::wrap_warned(*this, SubRange::saturating(range.first, range.second), std::move(message));
}

std::span<SyntaxNode> SyntaxNode::children_mut() {
  if (InnerNode* rec = Access::inner_mut(*this)) return rec->children;
  return {};
}

// ---- Spans ---------------------------------------------------------------------------------------

void SyntaxNode::synthesize(Span span) { Access::synthesize(*this, span); }

Result<void, SharedString> SyntaxNode::synthesize_mapped(FileId file, const OffsetMapper& mapper) {
  if (len() > mapper.len()) {
    return Err(SharedString("text length (" + std::to_string(len()) + ") is greater than mapper length (" +
                            std::to_string(mapper.len()) + ")"));
  }
  Access::synthesize_mapped(*this, file, mapper, 0);
  return {};
}

}  // namespace runel
