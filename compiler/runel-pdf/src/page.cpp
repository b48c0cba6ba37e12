// Page labels: what a viewer shows as a page's number.
#include "convert.h"

namespace runel::pdf_export {

namespace {

// No style means a viewer could not count the way the numbering does, and the caller then spells
// the number out in the prefix.
std::optional<pw::PageLabel::Style> label_style(NamedNumeralSystem system, uint64_t number) {
  using Style = pw::PageLabel::Style;
  switch (system) {
    case NamedNumeralSystem::Arabic:
      return Style::Arabic;
    case NamedNumeralSystem::LowerRoman:
      return Style::LowerRoman;
    case NamedNumeralSystem::UpperRoman:
      return Style::UpperRoman;
    // A viewer's letters go on as aa, bb; the numbering's as aa, ab.
    case NamedNumeralSystem::LowerLatin:
      // Number 28 would show as bb in a viewer but ab in the document.
      return number <= 26 ? std::optional(Style::LowerAlpha) : std::nullopt;
    case NamedNumeralSystem::UpperLatin:
      return number <= 26 ? std::optional(Style::UpperAlpha) : std::nullopt;
    default:
      return std::nullopt;
  }
}

// Zero and numbers beyond 32 bits give no start value.
std::optional<uint32_t> label_start(uint64_t number) {
  if (number == 0 || number > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace

std::optional<pw::PageLabel> generate_page_label(const Numbering& numbering, uint64_t number) {
  const NumberingPattern* pattern = numbering.as_pattern();
  if (pattern == nullptr || pattern->pieces().empty()) return std::nullopt;
  const NumberingPiece& first = pattern->pieces()[0];
  pw::PageLabel label;
  // A label has a prefix, a style and a start but no place for a suffix. A pattern "(1)" on page 3
  // therefore becomes the plain prefix "(3)", with no style.
  if (pattern->suffix().view().empty()) {
    if (auto style = label_style(first.system, number)) {
      label.style = *style;
      label.prefix = std::string(first.prefix.view());
      label.start = label_start(number);
      return label;
    }
  }
  // The whole numbering text as the prefix.
  uint64_t numbers[] = {number};
  auto text = pattern->apply(nullptr, Span::detached(), numbers);
  // If applying the pattern fails, the label is still returned, with its prefix unset.
  if (text.is_ok()) label.prefix = std::string(text.value().view());
  return label;
}

// The page's own numbering comes first. Without a label from it, only a call with skipped set gets
// one, an Arabic number starting at the given position.
std::optional<pw::PageLabel> page_label(const Page& page, bool skipped, uint64_t position) {
  if (page.numbering)
    if (auto label = generate_page_label(*page.numbering, page.number)) return label;
  if (!skipped) return std::nullopt;
  pw::PageLabel label;
  label.style = pw::PageLabel::Style::Arabic;
  label.start = label_start(position);
  return label;
}

}  // namespace runel::pdf_export
