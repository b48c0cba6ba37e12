// SearchOptions: how a project-search query is matched (a substring, a whole word or a regular
// expression, with or without case), and the two pure operations over one whole text: the match
// ranges and the replacement. Positions are UTF-16 units. Regular expressions follow ICU's dialect
// and template rules. Both operations hold no state and may run on any thread at once.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "core/editor/text_range.h"

enum class SearchMatchMode { containing, word, regex };

inline constexpr std::array<SearchMatchMode, 3> allSearchMatchModes{SearchMatchMode::containing, SearchMatchMode::word,
                                                                    SearchMatchMode::regex};
QString rawValue(SearchMatchMode mode);
std::optional<SearchMatchMode> searchMatchModeFromRaw(QStringView raw);

struct SearchReplacement {
  QString text;
  qsizetype count = 0;
};

struct SearchOptions {
  SearchMatchMode mode = SearchMatchMode::containing;
  bool caseSensitive = false;

  bool operator==(const SearchOptions&) const = default;

  // Ascending, non-overlapping; empty for an empty query or a pattern that does not compile. A
  // pattern that runs out of its time or stack budget counts as matching nothing.
  QList<TextRange> matchRanges(const QString& text, const QString& query) const;
  // Nothing when there is nothing to replace.
  std::optional<SearchReplacement> replaceMatches(const QString& query, const QString& replacement,
                                                  const QString& text) const;
  // Why `query` does not compile as a regular expression with these options' case rule, as a
  // short sentence; none when it compiles.
  std::optional<QString> regexError(const QString& query) const;

  // The query with every character a pattern treats specially escaped.
  static QString escapedPattern(const QString& query);
};
