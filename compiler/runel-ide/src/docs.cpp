/*
 * Finds the documentation of values and parameters, and shortens such text to its first sentence.
 * Native items hand over fixed text, while functions and parameters written in source are traced
 * by span back to the syntax tree, where the comments above them are gathered. `value_docs` and
 * `param_docs` both go through `docs_above_span` for the latter, which ends in
 * `Docs::collect_doc_comment`. A missing file, node or comment yields no docs rather than an
 * error.
 */
#include "runel/ide/docs.h"

#include <string>
#include <vector>

#include "runel/ide/ide_world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/source.h"

namespace runel {

namespace {

// The character at `pos` of valid or broken UTF-8, and its width; a broken byte reads as itself.
std::pair<char32_t, size_t> decode_at(std::string_view text, size_t pos) {
  // Needs `pos < text.size()`. The cast matters because plain `char` may be signed, and bytes from
  // 0x80 up would then compare as negative.
  auto lead = static_cast<unsigned char>(text[pos]);
  size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (pos + width > text.size()) return {lead, 1};
  if (width == 1) return {lead, 1};
  // Keeps the payload bits of the lead byte. For width 2 the mask is 0x1F, so 0xC2 0xA0 gives
  // 0x02, then (0x02 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t c = lead & (0x7F >> width);
  for (size_t i = 1; i < width; i++) c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return {c, width};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// With `of_closure`, the span must belong to a direct child of a closure that is itself a direct
// child of a let binding, and the comments above the whole binding are taken; an unbound closure
// has no docs. Without it, the comments above the spanned node itself count.
std::optional<Docs> docs_above_span(const IdeWorld& world, Span span, bool of_closure) {
  std::optional<FileId> id = span.id();
  if (!id) return std::nullopt;
  FileResult<Source> source = world.source(*id);
  if (!source.is_ok()) return std::nullopt;
  std::optional<LinkedNode> node = source.value().find(span);
  if (!node) return std::nullopt;
  if (!of_closure) return Docs::collect_doc_comment(*node);
  const LinkedNode* closure = node->parent();
  if (!closure || closure->kind() != SyntaxKind::Closure) return std::nullopt;
  const LinkedNode* let = closure->parent();
  if (!let || let->kind() != SyntaxKind::LetBinding) return std::nullopt;
  return Docs::collect_doc_comment(*let);
}

}  // namespace

// Walks backwards and stops at the first sibling that is neither comment, space, paragraph break
// nor hash, so comments above an earlier item are not picked up. The hash is passed over because
// in markup it stands between the comment and the `let`.
std::optional<Docs> Docs::collect_doc_comment(const LinkedNode& node) {
  std::vector<std::string_view> entries;
  std::optional<LinkedNode> sibling = node.prev_sibling_with_trivia();
  while (sibling) {
    SyntaxKind kind = sibling->kind();
    if (kind == SyntaxKind::LineComment) {
      std::string_view line = ast::LineComment::from_untyped(sibling->get())->text();
      if (line.starts_with('/')) line.remove_prefix(1);
      entries.push_back(line);
    } else if (kind == SyntaxKind::BlockComment) {
      entries.push_back(ast::BlockComment::from_untyped(sibling->get())->text());
    } else if (kind != SyntaxKind::Space && kind != SyntaxKind::Parbreak && kind != SyntaxKind::Hash) {
      // Blank lines in markup are a paragraph break rather than a space; they are passed over too.
      break;
    }
    sibling = sibling->prev_sibling_with_trivia();
  }
  if (entries.empty()) return std::nullopt;
  std::string text;
  // Entries were gathered nearest first; going through them in reverse restores reading order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::string_view entry = *it;
    if (entry.starts_with(' ')) entry.remove_prefix(1);
    text += entry;
    text += '\n';
  }
  text.pop_back();
  return Docs::collected(SharedString(text));
}

std::string_view Docs::text() const {
  if (const Fixed* fixed = std::get_if<Fixed>(&m_repr)) return fixed->text;
  return std::get<Collected>(m_repr).text.view();
}

SharedString Docs::summary() const { return summarize_docs(text()); }

// Copies the first paragraph up to the end of a sentence, without emphasis marks, link brackets
// and link targets: `Adds *two* [numbers](x). More.` becomes `Adds two numbers.`
SharedString summarize_docs(std::string_view text) {
  if (size_t paragraph = text.find("\n\n"); paragraph != std::string_view::npos) text = text.substr(0, paragraph);
  std::string out;
  bool in_link = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '*' || c == '_') {
      i++;
    } else if (c == '[' && !in_link) {
      in_link = true;
      i++;
    } else if (c == ']' && in_link) {
      in_link = false;
      i++;
      if (i < text.size() && (text[i] == '[' || text[i] == '(')) {
        size_t close = text.find(text[i] == '[' ? ']' : ')', i);
        if (close == std::string_view::npos) break;
        i = close + 1;
      }
    } else if (c == '`') {
      size_t close = text.find('`', i + 1);
      std::string_view code = text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
      // Code wrapped in brackets or braces loses that pair, so `[int]` in backticks comes out as
      // `int`. Periods inside code are copied here and therefore cannot end the sentence.
      if (code.size() >= 2 && ((code.front() == '[' && code.back() == ']') || (code.front() == '{' && code.back() == '}'))) {
        code = code.substr(1, code.size() - 2);
      }
      out += '`';
      out += code;
      out += '`';
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else if (c == '.') {
      out += '.';
      i++;
      // A period followed by anything but white space or the end, as in `1.5`, belongs to the
      // sentence.
      bool at_end = i >= text.size() || is_white_space(decode_at(text, i).first);
      // "e.g." and the like: a period two places after another one does not end the sentence.
      bool abbreviation = i >= 3 && text[i - 3] == '.';
      if (at_end && (i < 3 || !abbreviation)) break;
    } else {
      out += c;
      i++;
    }
  }
  return SharedString(out);
}

// Docs carried by the value itself win; the source is searched only for functions without them.
std::optional<Docs> value_docs(const IdeWorld& world, const Value& value) {
  if (std::optional<std::string_view> docs = value.docs()) return Docs::fixed(*docs);
  const Func* func = value.try_as<Func>();
  if (!func) return std::nullopt;
  return docs_above_span(world, func->span(), true);
}

std::optional<Docs> param_docs(const IdeWorld& world, const ParamInfo& param) {
  if (const NativeParamInfo* info = param.native_info()) return Docs::fixed(info->docs);
  if (const ClosureParam* closure = param.closure_param()) return docs_above_span(world, closure->span, false);
  return std::nullopt;
}

}  // namespace runel
