// The tokenizer's pass without copying each token's text, for the highlighter, which needs only
// the kinds and ranges. Private to the kit.
#pragma once

#include <QString>

#include <type_traits>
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

// The same, handed to sink(context, kind, from, to) one by one, for callers that keep less than
// a record per token.
using Sink = void (*)(void* context, BibTeXToken token, qsizetype from, qsizetype to);
void scan(const QString& text, void* context, Sink sink);

template <class F>
void each(const QString& text, F&& f) {
  scan(text, &f, [](void* context, BibTeXToken token, qsizetype from, qsizetype to) {
    (*static_cast<std::remove_reference_t<F>*>(context))(token, from, to);
  });
}

}  // namespace BibTeXTokenScan
