// The generated documents of about 1 MiB that the syntax benchmarks share: one mixes markup,
// embedded code, code blocks and equations; the other is prose only, as most documents are.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline constexpr size_t kTextSize = 1 << 20;

inline std::string make_document() {
  const char* const blocks[] = {
      "= Introduction <intro>\n\nSome *strong* and _emphasized_ text with a reference to @intro and a\n"
      "link to https://example.com/page, then more words in a long line of prose.\n\n",
      "#let total(xs, init: 0) = {\n  let sum = init\n  for x in xs { sum += x }\n  sum\n}\n"
      "#set text(size: 11pt, lang: \"en\") if true\n#show heading: it => [#it.body]\n\n",
      "- first item with #emph[inline] content\n  continued on the next line\n- second item\n"
      "  + nested enumeration\n  + another one\n/ Term: its description\n\n",
      "$ sum_(i=0)^n i = (n (n + 1)) / 2 $ and inline $a^2 + b^2 = c^2$, $sqrt(x) + f(x, y; z)$.\n\n",
      "#figure(table(columns: (1fr, 2fr), [a], [b], ..range(3).map(i => [#i])), caption: [A table])\n"
      "#let (a, b, ..rest) = (1, 2, 3, 4)\n#if a < b [smaller] else if a == b [equal] else [larger]\n\n",
  };
  std::string text;
  text.reserve(kTextSize + 512);
  for (size_t i = 0; text.size() < kTextSize; i++) text += blocks[i % std::size(blocks)];
  return text;
}

// Headings, strong and emphasized text, lists, terms and labels; numbers and names count up, as in
// a real document. The evaluation benchmark evaluates the same text.
inline std::string make_prose_document() {
  std::string text;
  text.reserve(kTextSize + 1024);
  for (size_t n = 0; text.size() < kTextSize; n++) {
    const std::string i = std::to_string(n);
    text += "= Section " + i + " <sec-" + i + ">\n\n" +
            "Some *strong words* and _emphasized text_ in a paragraph of ordinary prose that runs on\n"
            "for a while, with a second sentence and a *third* one to fill the line.\n\n"
            "== Subsection " + i + ".1\n\n" +
            "- a first item with *bold* content\n"
            "- a second item\n"
            "  - a nested item with _slant_\n"
            "+ numbered one\n"
            "+ numbered two\n"
            "/ Term " + i + ": its description with _emphasis_\n\n" +
            "Another paragraph that ends with a label. <par-" + i + ">\n\n";
  }
  return text;
}

}  // namespace bench
