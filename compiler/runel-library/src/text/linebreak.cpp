#include "runel/library/text/linebreak.h"

#include "foundations/elem_fields.h"

namespace runel {

namespace {

bool justify_default() { return false; }
using Justify = elem_fields::Settable<LinebreakElem, bool, &LinebreakElem::justify, 0, justify_default>;

constexpr std::string_view kSource = "text/linebreak";

const FieldVtable kFields[] = {
    elem_fields::settable_vtable<Justify>("justify",
                                          "Whether to justify the line before the break.\n\n"
                                          "This is useful if you found a better line break opportunity in your\n"
                                          "justified text than Runel did.\n\n"
                                          "```example\n"
                                          "#set par(justify: true)\n"
                                          "A line that ends here#linebreak(justify: true)\n"
                                          "is spread across the whole width.\n"
                                          "```",
                                          kSource, "LinebreakElem::justify"),
};

const ContentVtable kVtable{
    .name = "linebreak",
    .title = "Line Break",
    .docs = "Inserts a line break.\n\n"
            "Advances the paragraph to the next line. A single trailing line break at the\n"
            "end of a paragraph is ignored, but more than one creates additional empty\n"
            "lines.\n\n"
            "# Example\n"
            "```example\n"
            "First line \\\n"
            "Second line\n"
            "```\n\n"
            "# Syntax\n"
            "A backslash followed by whitespace is the dedicated syntax for a line break.\n"
            "A break written that way is never justified.",
    .source_path = kSource,
    .type_name = "LinebreakElem",
    .keywords = {},
    .fields = kFields,
    .drop = elem_entries::drop<LinebreakElem>,
    .clone = elem_entries::clone<LinebreakElem>,
    .hash = elem_entries::hash<LinebreakElem>,
    .debug = elem_entries::debug<LinebreakElem>,
};

}  // namespace

const ContentVtable& LinebreakElem::vtable() { return kVtable; }

Content LinebreakElem::shared() {
  // Never released: handles onto it may outlive every static destructor.
  static const Content* const kLinebreak = new Content(pack(LinebreakElem{}));
  return *kLinebreak;
}

bool LinebreakElem::justify_in(StyleChain styles) const { return Justify::resolve(justify, styles); }

void LinebreakElem::hash(StableHasher& h) const {
  h.write_u8(justify ? 1 : 0);
  if (justify) h.write_u8(*justify ? 1 : 0);
}

std::string LinebreakElem::debug() const {
  if (!justify) return "LinebreakElem { justify: None }";
  return *justify ? "LinebreakElem { justify: Some(true) }" : "LinebreakElem { justify: Some(false) }";
}

}  // namespace runel
