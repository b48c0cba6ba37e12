// The paragraph the layout benchmarks build their pages from: 90 words of varying length, so that
// lines break at different places, picked by `seed`.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace bench {

inline std::string layout_paragraph(size_t seed) {
  static const char* const kWords[] = {"layout", "of",    "a",       "page",   "flows", "lines",   "into",
                                       "regions", "where", "spacing", "keeps",  "the",   "blocks",  "apart",
                                       "and",     "every", "heading", "sticks", "to",    "what",    "follows"};
  std::string text;
  for (size_t w = 0; w < 90; w++) {
    if (w) text += ' ';
    text += kWords[(seed * 7 + w * 13) % std::size(kWords)];
  }
  return text + ".";
}

}  // namespace bench
