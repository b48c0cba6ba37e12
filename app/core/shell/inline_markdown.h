// Inline markdown of one line of the release notes: emphasis (*a*, _a_), strong emphasis (**a**,
// __a__), code spans (`a`), links ([text](url)) and strike-through (~~a~~), with backslash escapes.
// A construct left open (an opener without its closer, closers out of order, a link text without
// its target) fails the whole line, so the caller shows it verbatim. One pass: linear in the
// line's length. Toolkit-free; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

struct InlineRun {
  QString text;
  bool emphasis = false;
  bool strong = false;
  bool code = false;
  bool strikethrough = false;
  QString link;  // empty: not a link

  bool sameStyle(const InlineRun& other) const;
  friend bool operator==(const InlineRun&, const InlineRun&) = default;
};

// The line's runs in order, neighbours of one style merged; none when the line is malformed.
std::optional<QList<InlineRun>> parseInlineMarkdown(QStringView line);
