// The snippet tables. Places to fill in are "${}" or "${text}"; the front end reads them.
#include "snippets.h"

#include <array>

namespace runel::snippets {

namespace {

// Rows for markup text, where code has to be introduced by a hash sign, as in the first row. In
// the inline math row the first dollar sign is literal and the second one opens the place to fill
// in. The block row differs from it by the spaces inside the dollar signs, which must stay because
// they make the equation a block. The array length is deduced, so a row can be added without
// touching a count.
constexpr std::array kMarkup = {
    Snippet{"expression", "#${}", "Variables, function calls, blocks, and more."},
    Snippet{"linebreak", "\\\n${}", "Inserts a forced linebreak."},
    Snippet{"strong text", "*${strong}*", "Strongly emphasizes content by increasing the font weight."},
    Snippet{"emphasized text", "_${emphasized}_", "Emphasizes content by setting it in italic font style."},
    Snippet{"raw text", "`${text}`", "Displays text verbatim, in monospace."},
    Snippet{"code listing", "```${lang}\n${code}\n```", "Inserts computer code with syntax highlighting."},
    // A domain reserved for documentation, so that a forgotten place links nowhere real.
    Snippet{"hyperlink", "https://${example.com}", "Links to a URL."},
    Snippet{"label", "<${name}>", "Makes the preceding element referenceable."},
    Snippet{"reference", "@${name}", "Inserts a reference to a label."},
    Snippet{"heading", "= ${title}", "Inserts a section heading."},
    Snippet{"list item", "- ${item}", "Inserts an item of a bullet list."},
    Snippet{"enumeration item", "+ ${item}", "Inserts an item of a numbered list."},
    Snippet{"enumeration item (numbered)", "${number}. ${item}", "Inserts an explicitly numbered list item."},
    Snippet{"term list item", "/ ${term}: ${description}", "Inserts an item of a term list."},
    Snippet{"math (inline)", "$${x}$", "Inserts an inline-level mathematical equation."},
    Snippet{"math (block)", "$ ${sum_x^2} $", "Inserts a block-level mathematical equation."},
};

// Rows for use inside an equation, so they carry no dollar signs of their own as delimiters.
constexpr std::array kMath = {
    Snippet{"subscript", "${x}_${2:2}", "Sets something in subscript."},
    Snippet{"superscript", "${x}^${2:2}", "Sets something in superscript."},
    Snippet{"fraction", "${x}/${y}", "Inserts a fraction."},
};

// Rows for code, where keywords stand without a hash sign. Brackets that belong to the syntax sit
// outside the place, as in the array literal, so they survive when the place is overwritten; in
// the for loop the whole array is the place, since any iterable may stand there. The package
// import differs from the file import by the "@" before the place, the same sign by which
// complete_path_string tells packages from files.
constexpr std::array kCode = {
    Snippet{"function call", "${function}(${arguments})[${body}]", "Evaluates a function."},
    Snippet{"code block", "{ ${} }", "Inserts a nested code block."},
    Snippet{"content block", "[${content}]", "Switches into markup mode."},
    Snippet{"set rule", "set ${}", "Sets style properties on an element."},
    Snippet{"show rule", "show ${}", "Redefines the look of an element."},
    Snippet{"show rule (everything)", "show: ${}", "Transforms everything that follows."},
    Snippet{"context expression", "context ${}", "Provides contextual data."},
    Snippet{"let binding", "let ${name} = ${value}", "Saves a value in a variable."},
    Snippet{"let binding (function)", "let ${name}(${params}) = ${output}", "Defines a function."},
    Snippet{"if conditional", "if ${1 < 2} {\n\t${}\n}", "Computes or inserts something conditionally."},
    Snippet{"if-else conditional", "if ${1 < 2} {\n\t${}\n} else {\n\t${}\n}",
            "Computes or inserts different things based on a condition."},
    Snippet{"while loop", "while ${1 < 2} {\n\t${}\n}", "Computes or inserts something while a condition is met."},
    Snippet{"for loop", "for ${value} in ${(1, 2, 3)} {\n\t${}\n}",
            "Computes or inserts something for each value in a collection."},
    Snippet{"for loop (with key)", "for (${key}, ${value}) in ${(a: 1, b: 2)} {\n\t${}\n}",
            "Computes or inserts something for each key and value in a collection."},
    Snippet{"break", "break", "Exits early from a loop."},
    Snippet{"continue", "continue", "Continues with the next iteration of a loop."},
    Snippet{"return", "return ${output}", "Returns early from a function."},
    Snippet{"import (file)", "import \"${}\": ${}", "Imports variables from another file."},
    Snippet{"import (package)", "import \"@${}\": ${}", "Imports variables from a package."},
    Snippet{"include (file)", "include \"${}\"", "Includes content from another file."},
    Snippet{"array literal", "(${1, 2, 3})", "Creates a sequence of values."},
    Snippet{"dictionary literal", "(${a: 1, b: 2})", "Creates a mapping from names to value."},
    Snippet{"function", "(${params}) => ${output}", "Creates an unnamed function."},
};

}  // namespace

// The tables are local to this file and reached through these three functions. The spans own
// nothing, but the arrays have static storage, so a span stays valid for the whole run, and its
// rows come in the order written above.
std::span<const Snippet> markup() { return kMarkup; }
std::span<const Snippet> math() { return kMath; }
std::span<const Snippet> code() { return kCode; }

}  // namespace runel::snippets
