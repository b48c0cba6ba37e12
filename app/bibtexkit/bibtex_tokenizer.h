// BibTeXTokenizer: one forward pass that cuts BibTeX text into classified tokens for
// highlighting. Every character lands in exactly one token, so the token texts join to the input;
// nothing fails. The scanning state lives per call, so a tokenizer may be used on any thread.
#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "bibtexkit/bibtex_token.h"

class BibTeXTokenizer {
public:
  QList<BibTeXTokenInfo> tokenize(const QString& text) const;
  QList<std::pair<QString, BibTeXToken>> tokenizePairs(const QString& text) const;
};
