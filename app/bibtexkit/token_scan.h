// The tokenizer's pass without copying each token's text, for the highlighter, which needs only
// the kinds and ranges. Private to the kit.
#pragma once

#include <QString>

#include <vector>

#include "bibtexkit/bibtex_token.h"

namespace BibTeXTokenScan {

struct Span {
  BibTeXToken token;
  qsizetype from;
  qsizetype to;
};

// The same tokens as BibTeXTokenizer::tokenize, in order.
void scan(const QString& text, std::vector<Span>& spans);

}  // namespace BibTeXTokenScan
