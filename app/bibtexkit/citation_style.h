// The names of BibTeXEntry::CitationStyle; the citations themselves are members of the entry.
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "bibtexkit/bibtex_entry.h"

namespace CitationStyles {

QString rawValue(BibTeXEntry::CitationStyle style);
// Exactly "APA", "MLA", "Chicago", "IEEE" and "Harvard", case-sensitive.
std::optional<BibTeXEntry::CitationStyle> fromRawValue(const QString& rawValue);
const std::array<BibTeXEntry::CitationStyle, 5>& allCases();

}  // namespace CitationStyles
