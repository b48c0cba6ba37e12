/*
 * Formats a list of numbers either by a pattern such as `1.a)` or by calling a function. Parsing
 * cuts a pattern into pieces, each a prefix and a numeral system, plus one suffix; applying it
 * walks pieces and numbers in step and leaves the digits to the numeral system code. Numbering
 * wraps both forms and forwards to the one it holds. The conversion from values reuses the last
 * pattern parsed on the thread.
 */
#include "runel/library/model/numbering.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

// Appends `n` in `system`: warned about and in arabic digits with an engine, else the refusal.
MessageResult<bool> append_number(std::string& out, Engine* engine, Span span, NamedNumeralSystem system,
                                  uint64_t n) {
  if (engine) {
    represent_or_warn(*engine, span, system, n).write(out);
    return true;
  }
  RUNEL_TRY(represent(system, n)).write(out);
  return true;
}

}  // namespace

MessageResult<NumberingPattern> NumberingPattern::from_str(Str text) {
  NumberingPattern pattern;
  std::string_view rest = text.view();
  size_t run_start = 0;
  size_t pos = 0;
  while (pos < rest.size()) {
    // Steps go by whole UTF-8 characters, since many shorthands take several bytes. The minimum
    // keeps a cut-off last character within the text.
    size_t width = std::min(utf8_char_width(static_cast<unsigned char>(rest[pos])), rest.size() - pos);
    if (std::optional<NamedNumeralSystem> system = numeral_system_from_shorthand(rest.substr(pos, width))) {
      // For `(1.a)` this stores `(` with arabic, then `.` with latin; the `)` left over becomes
      // the suffix.
      pattern.m_pieces.push(NumberingPiece{Str(rest.substr(run_start, pos - run_start)), *system});
      run_start = pos + width;
    }
    pos += width;
  }
  // A pattern needs at least one piece, because apply and apply_kth use the first or last piece
  // without a test.
  if (pattern.m_pieces.size() == 0) return Err(SharedString("invalid numbering pattern"));
  pattern.m_suffix = Str(rest.substr(run_start));
  // `rest` is a view of `text`, so the move has to wait until the suffix is cut.
  pattern.m_text = std::move(text);
  return pattern;
}

// In this form apply leaves out the first prefix and the suffix: `(1.a)` with 2 and 3 gives `2.c`
// instead of `(2.c)`.
NumberingPattern NumberingPattern::trimmed_form() const {
  NumberingPattern copy = *this;
  copy.m_trimmed = true;
  return copy;
}

MessageResult<Str> NumberingPattern::apply(Engine* engine, Span span, std::span<const uint64_t> numbers) const {
  std::string out;
  const std::span<const NumberingPiece> pieces = m_pieces.as_slice();
  size_t i = 0;
  // With fewer numbers than pieces the remaining pieces are dropped, but the suffix still follows:
  // `(1.a)` with 2 alone gives `(2)`.
  for (; i < pieces.size() && i < numbers.size(); ++i) {
    if (!(m_trimmed && i == 0)) out += pieces[i].prefix.view();
    RUNEL_TRY(append_number(out, engine, span, pieces[i].system, numbers[i]));
  }
  const NumberingPiece& last = pieces.back();
  // Numbers beyond the pieces reuse the last system, set apart by its prefix or, if that is empty,
  // by the suffix. So `1.` with 1, 2 and 3 gives `1.2.3.`, where the final dot is the suffix
  // itself.
  const std::string_view separator = last.prefix.view().empty() ? m_suffix.view() : last.prefix.view();
  for (; i < numbers.size(); ++i) {
    out += separator;
    RUNEL_TRY(append_number(out, engine, span, last.system, numbers[i]));
  }
  if (!m_trimmed) out += m_suffix.view();
  return Str(out);
}

Str NumberingPattern::apply_kth(Engine& engine, Span span, size_t k, uint64_t number) const {
  const std::span<const NumberingPiece> pieces = m_pieces.as_slice();
  std::string out(pieces.front().prefix.view());
  // Takes the first prefix whatever k is, and a k past the end uses the last system. `(1.a)` with
  // k = 1 and number 3 gives `(c)`.
  represent_or_warn(engine, span, pieces[std::min(k, pieces.size() - 1)].system, number).write(out);
  out += m_suffix.view();
  return Str(out);
}

void NumberingPattern::hash(StableHasher& h) const {
  // The count comes first so that the end of the pieces is unambiguous. The pattern text is left
  // out, since pieces, suffix and flag decide the output.
  h.write_usize(m_pieces.size());
  for (const NumberingPiece& piece : m_pieces) {
    stable_hash(h, piece.prefix);
    h.write_u8(static_cast<uint8_t>(piece.system));
  }
  stable_hash(h, m_suffix);
  h.write_u8(m_trimmed ? 1 : 0);
}

Numbering Numbering::pattern(Str text) {
  MessageResult<NumberingPattern> parsed = NumberingPattern::from_str(std::move(text));
  // Meant for patterns fixed in the library, so a parse failure ends the program instead of
  // reaching the user.
  if (parsed.is_err()) fatal("runel: a library default is no numbering pattern");
  return Numbering(parsed.release_value());
}

Numbering Numbering::trimmed() const {
  // A function has no prefix or suffix to drop, so it is returned as it is.
  if (const NumberingPattern* pattern = as_pattern()) return Numbering(pattern->trimmed_form());
  return *this;
}

SourceResult<Value> Numbering::apply(Engine& engine, Context& context, Span span,
                                     std::span<const uint64_t> numbers) const {
  if (const NumberingPattern* pattern = as_pattern()) {
    MessageResult<Str> text = pattern->apply(&engine, span, numbers);
    if (text.is_err()) return Err(HintedString(text.release_error()).into_diagnostics(span));
    return Value(text.release_value());
  }
  Args args(span);
  for (size_t i = 0; i < numbers.size(); ++i) {
    uint64_t n = numbers[i];
    // A number above INT64_MAX does not fit a script integer and is passed as a double, which may
    // round it.
    Value value = n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? Value(static_cast<double>(n))
                                                                                 : Value(static_cast<int64_t>(n));
    args.insert(i, span, std::move(value));
  }
  return as_func()->call_impl(engine, context, std::move(args));
}

void Numbering::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const NumberingPattern* pattern = as_pattern()) {
    pattern->hash(h);
    return;
  }
  as_func()->hash(h);
}

std::string Numbering::debug() const {
  if (const Str* text = pattern_text()) return "Pattern(" + debug_str(text->view()) + ")";
  return block_debug(*as_func());
}

CastInfo Reflect<NumberingPattern>::input() { return Reflect<Str>::input(); }

HintedResult<NumberingPattern> FromValue<NumberingPattern>::from_value(Value v) {
  Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  // A document gives the same pattern again and again, in a set rule per chapter: the last one
  // read on this thread comes back without being read again.
  thread_local std::optional<NumberingPattern> last;
  // The comparison needs `text` intact, so it comes before the move into from_str. A failed parse
  // leaves `last` as it was.
  if (last && last->text().view() == text.view()) return *last;
  MessageResult<NumberingPattern> pattern = NumberingPattern::from_str(std::move(text));
  if (pattern.is_err()) return Err(HintedString(pattern.release_error()));
  last = pattern.value();
  return pattern.release_value();
}

CastInfo Reflect<Numbering>::input() { return Reflect<Str>::input() + Reflect<Func>::input(); }

HintedResult<Numbering> FromValue<Numbering>::from_value(Value v) {
  // Strings first: a symbol is castable as both, and as a numbering it means its text.
  if (Reflect<Str>::castable(v)) {
    return Numbering::pattern(RUNEL_TRY(FromValue<NumberingPattern>::from_value(std::move(v))));
  }
  if (Reflect<Func>::castable(v)) return Numbering::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  // Both branches that move v have returned by now, so v can still be used for the error.
  return Err(Reflect<Numbering>::input().error(v));
}

Value IntoValue<Numbering>::into_value(Numbering v) {
  if (const Str* text = v.pattern_text()) return Value(*text);
  return IntoValue<Func>::into_value(*v.as_func());
}

namespace numbering_ {

SourceResult<Value> numbering(Engine& engine, Context& context, Span span, Numbering numbering,
                              std::vector<uint64_t> numbers) {
  return numbering.apply(engine, context, span, numbers);
}

}  // namespace numbering_

}  // namespace runel
