// The generated document of about 1 MiB that the syntax benchmarks share: markup, embedded code,
// code blocks and equations, repeated.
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

}  // namespace bench
