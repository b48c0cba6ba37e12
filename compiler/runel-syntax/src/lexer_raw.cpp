// Raw text: the lexer builds the whole construct as one `Raw` node whose children keep the
// delimiters, the language tag, the text lines and everything trimmed away apart.
#include "runel/syntax/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "lexer_internal.h"
#include "syntax_node_records.h"

namespace runel {

using namespace lexer_detail;

// The pieces of one raw node, built in place: up to kInline of them on the stack (every block but
// long ones), more in a vector from the first piece that does not fit. The node takes them over
// bit for bit.
struct Lexer::RawParts {
  static constexpr size_t kInline = 40;

  RawParts() = default;
  RawParts(const RawParts&) = delete;
  RawParts& operator=(const RawParts&) = delete;
  ~RawParts() {
    if (data == inline_slots()) std::destroy_n(data, count);
  }

  template <class... Args>
  void push(Args&&... args) {
    if (data != inline_slots()) {
      heap.emplace_back(std::forward<Args>(args)...);
      data = heap.data();
    } else if (count == kInline) {
      // A bound that missed: move to the vector, keeping the pieces so far.
      heap.reserve(2 * kInline);
      for (size_t i = 0; i < count; i++) heap.push_back(std::move(data[i]));
      std::destroy_n(data, count);
      heap.emplace_back(std::forward<Args>(args)...);
      data = heap.data();
    } else {
      new (data + count) SyntaxNode(std::forward<Args>(args)...);
    }
    count++;
  }
  // The raw node, taking every piece. Pieces on the stack relocate into it bit for bit and leave
  // nothing to release; those in the vector go the general way, which leaves it blank nodes.
  SyntaxNode take(SyntaxKind kind) {
    const std::span<SyntaxNode> pieces(data, count);
    if (data != inline_slots()) return SyntaxNodeAccess::make_inner(kind, pieces);
    count = 0;
    return SyntaxNodeAccess::inner_node(kind, SyntaxNodeAccess::relocate_into_inner(pieces));
  }

  SyntaxNode* inline_slots() { return std::launder(reinterpret_cast<SyntaxNode*>(slots)); }

  alignas(SyntaxNode) unsigned char slots[kInline * sizeof(SyntaxNode)];
  SyntaxNode* data = inline_slots();
  size_t count = 0;
  std::vector<SyntaxNode> heap;
  size_t last = 0;  // where the next pushed piece begins
  size_t future_tag_len = 0;  // of a block, under the announced tag rule
};

namespace {


bool is_ascii_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// The helpers below read ASCII without decoding and hand over to a scanner at the first byte of
// any other character.

// The characters of white space the line starts with, how many of them are ASCII bytes in front
// of any other character, and whether that is all of the line.
struct Indent {
  size_t chars;
  size_t ascii;
  bool blank;
};

// A line of a raw block without its newline: where it starts in the text, its length.
struct RawLine {
  size_t start;
  size_t len;
  Indent indent;
};

constexpr size_t kInlineLines = 16;

Indent indent_of(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && is_ascii_space(static_cast<unsigned char>(line[n]))) n++;
  if (n == line.size()) return {n, n, true};
  if (static_cast<unsigned char>(line[n]) < 0x80) return {n, n, false};
  const size_t ascii = n;
  Scanner s(line);
  s.jump(n);
  while (is_whitespace(s.peek())) {
    s.eat();
    n++;
  }
  return {n, ascii, s.done()};
}

// Text ending before the trailing whitespace.
std::string_view trim_end(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && is_ascii_space(static_cast<unsigned char>(line[end - 1]))) end--;
  if (end == 0 || static_cast<unsigned char>(line[end - 1]) < 0x80) return line.substr(0, end);
  Scanner s(line);
  end = 0;
  while (!s.done()) {
    if (!is_whitespace(s.eat())) end = s.cursor();
  }
  return line.substr(0, end);
}

// The length of the tag under the announced rule: everything before the first whitespace or
// backtick.
size_t future_tag_len(std::string_view inner) {
  size_t at = 0;
  while (at < inner.size()) {
    const auto b = static_cast<unsigned char>(inner[at]);
    if (b >= 0x80) break;
    if (b == '`' || is_ascii_space(b)) return at;
    at++;
  }
  Scanner s(inner);
  s.jump(at);
  s.eat_until([](char32_t c) { return c == '`' || is_whitespace(c); });
  return s.cursor();
}

// Where today's tag rule (an identifier) and the announced one disagree, say so before the rule
// changes under the document. Sub-ranges are relative to the node, whose text starts with the n
// backticks.
void warn_about_tag(SyntaxNode& node, size_t n, std::string_view inner, size_t tag_len, size_t future_len) {
  const std::string_view tag = inner.substr(0, tag_len);
  const bool differs = future_len > 0 && tag_len != future_len;
  const IndexRange future_range{n, n + future_len};
  const IndexRange tag_range{n, n + tag_len};
  if (!differs && !tag.empty() && inner.size() == tag.size()) {
    node.warn("empty raw text");
    node.hint(SharedString("Runel is treating `") + tag + "` as the language tag");
    node.spanned_hint(tag_range, "to treat this as text, add a space after the initial backticks");
  } else if (differs && tag.empty()) {
    node.spanned_warn(future_range, "no whitespace before raw text");
    node.hint("in the next version of Runel, this text will be treated as the language tag for this element");
    node.hint("to avoid this, add a space after the initial backticks");
  } else if (differs) {
    node.spanned_warn(future_range, "no whitespace between language tag and raw text");
    node.hint(SharedString("currently, Runel is treating `") + tag + "` as the language tag");
    node.hint(
        "in the next version of Runel, this will change and we will treat all text until the first whitespace as "
        "the language tag");
    node.spanned_hint(tag_range,
                      SharedString("if the current behavior is correct, please add a space after `") + tag + "`");
    node.spanned_hint(tag_range, "otherwise, add a space or newline after the initial backticks");
  }
}

}  // namespace

void Lexer::push_raw(RawParts& parts, SyntaxKind kind) {
  // Both ends are boundaries: the piece needs no snapping, and is built in its slot.
  const size_t end = m_s.cursor();
  parts.push(kind, m_s.text().substr(parts.last, end > parts.last ? end - parts.last : 0));
  parts.last = end;
}

std::pair<SyntaxKind, SyntaxNode> Lexer::raw(size_t start) {
  const size_t n = 1 + m_s.eat_while([](char32_t c) { return c == '`'; }).size();
  RawParts parts;
  parts.last = start;
  if (n == 2) {
    // Nothing between two backticks: an empty inline raw, one backtick on each side.
    m_s.jump(start + 1);
    push_raw(parts, SyntaxKind::RawDelim);
    m_s.jump(start + 2);
    push_raw(parts, SyntaxKind::RawDelim);
    return {SyntaxKind::Raw, parts.take(SyntaxKind::Raw)};
  }

  // Bytes, not characters: a backtick is never part of a longer character, and any other byte
  // ends a run. Between runs the next backtick is searched for.
  const std::string_view text = m_s.text();
  size_t at = m_s.cursor();
  size_t run = 0;
  while (run < n && at < text.size()) {
    if (run == 0) {
      const void* hit = std::memchr(text.data() + at, '`', text.size() - at);
      if (hit == nullptr) {
        at = text.size();
        break;
      }
      at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    }
    run = text[at++] == '`' ? run + 1 : 0;
  }
  m_s.jump(at);
  if (run < n) return {SyntaxKind::Error, SyntaxNode::error("unclosed raw text", m_s.from(start))};

  const size_t end = m_s.cursor();
  const size_t inner_start = start + n;
  const size_t inner_end = end - n;
  m_s.jump(inner_start);
  push_raw(parts, SyntaxKind::RawDelim);

  size_t tag_len = 0;
  if (n == 1) {
    raw_inline(parts, inner_end);
  } else {
    tag_len = raw_block(parts, inner_end);
  }

  m_s.jump(end);
  push_raw(parts, SyntaxKind::RawDelim);
  SyntaxNode node = parts.take(SyntaxKind::Raw);
  if (n > 1) warn_about_tag(node, n, m_s.get(inner_start, inner_end), tag_len, parts.future_tag_len);
  return {SyntaxKind::Raw, std::move(node)};
}

void Lexer::raw_inline(RawParts& parts, size_t inner_end) {
  while (m_s.cursor() < inner_end) {
    if (!lexer::is_newline(m_s.peek())) {
      m_s.eat();
      continue;
    }
    push_raw(parts, SyntaxKind::Text);
    m_s.eat_newline();
    push_raw(parts, SyntaxKind::RawTrimmed);
  }
  push_raw(parts, SyntaxKind::Text);
}

size_t Lexer::raw_block(RawParts& parts, size_t inner_end) {
  const size_t tag_start = m_s.cursor();
  parts.future_tag_len = future_tag_len(m_s.get(tag_start, inner_end));
  if (parts.future_tag_len > 0 && id_start(m_s.peek())) {
    m_s.eat();
    m_s.eat_while(id_continue);
    push_raw(parts, SyntaxKind::RawLang);
  }
  const size_t tag_len = m_s.cursor() - tag_start;

  // The lines with their indentation, read in one pass; inline for all but long blocks, as most
  // raw blocks are a few lines.
  const size_t base = m_s.cursor();
  const std::string_view rest = m_s.get(base, inner_end);
  RawLine inline_lines[kInlineLines];
  std::vector<RawLine> heap_lines;
  size_t count = 0;
  for_each_line(rest, [&](std::string_view line) {
    const RawLine l{base + static_cast<size_t>(line.data() - rest.data()), line.size(), indent_of(line)};
    if (count < kInlineLines) {
      inline_lines[count] = l;
    } else {
      if (count == kInlineLines) heap_lines.assign(inline_lines, inline_lines + kInlineLines);
      heap_lines.push_back(l);
    }
    count++;
  });
  std::span<RawLine> lines =
      count <= kInlineLines ? std::span<RawLine>(inline_lines, count) : std::span<RawLine>(heap_lines);

  // The indentation the lines share: lines after the first that hold text, and the last line
  // always, since its indentation is that of the closing backticks.
  size_t dedent = lines.back().indent.chars;
  for (size_t i = 1; i < lines.size(); i++)
    if (!lines[i].indent.blank) dedent = std::min(dedent, lines[i].indent.chars);

  if (lines.back().indent.blank) {
    lines = lines.first(lines.size() - 1);
  } else {
    RawLine& last = lines.back();
    const std::string_view text = m_s.text().substr(last.start, last.len);
    // In "``` `x` ```" the space only keeps the text's backtick from the closing ones.
    if (trim_end(text).ends_with('`') && text.ends_with(' ')) last.len--;
  }

  if (!lines.empty() && !lines[0].indent.blank) {
    if (m_s.eat_if(U' ')) push_raw(parts, SyntaxKind::RawTrimmed);
    m_s.jump(lines[0].start + lines[0].len);
    push_raw(parts, SyntaxKind::Text);
  }
  // A blank first line is pushed with the newline and indentation that follow it.
  for (size_t i = 1; i < lines.size(); i++) {
    const RawLine& line = lines[i];
    const size_t line_end = line.start + line.len;
    // Every line after the first holds at least `dedent` characters of indentation, or is blank
    // and holds fewer; ASCII ones are passed by bytes.
    const size_t skip = std::min(dedent, line.indent.chars);
    if (skip <= line.indent.ascii) {
      m_s.jump(line.start + skip);
    } else {
      m_s.jump(line.start);
      for (size_t k = 0; k < skip && m_s.cursor() < line_end; k++) m_s.eat();
    }
    push_raw(parts, SyntaxKind::RawTrimmed);
    m_s.jump(line_end);
    push_raw(parts, SyntaxKind::Text);
  }
  if (m_s.cursor() < inner_end) {
    m_s.jump(inner_end);
    push_raw(parts, SyntaxKind::RawTrimmed);
  }
  return tag_len;
}

}  // namespace runel
