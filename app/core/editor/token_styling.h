// How syntax tokens look: each kind's colour from the theme and its bold, slant and underline,
// and the colouring of a stretch of text from a token list, where a later token replaces what an
// earlier one set for the same attribute and leaves the others. Plain values; any thread.
#pragma once

#include <QList>
#include <optional>

#include "core/compile/runel_syntax_token.h"
#include "core/editor/editor_layout_cache.h"
#include "core/editor/services/editor_theme.h"

struct TextStyle {
  std::optional<EditorColor> foreground;  // none: the theme's plain text colour
  bool bold = false;
  bool slant = false;
  bool underline = false;
  std::optional<EditorColor> underlineColor;
  bool operator==(const TextStyle&) const = default;
};

// The attributes of `kind` in `theme`; none when it adds nothing (punctuation, and operators in a
// theme whose operator colour is its plain text colour).
std::optional<TextStyle> tokenStyle(RunelSyntaxToken::Kind kind, const EditorTheme& theme);

// The styled stretches of `range`, in text order, each an index into `table` (which grows by the
// styles it did not hold yet). Tokens are clipped to the range; unstyled text has no run.
QList<LineFormatRun> styleRuns(const QList<RunelSyntaxToken>& tokens, const EditorTheme& theme, TextRange range,
                               QList<TextStyle>& table);

// Hands lines first..last the runs inside them, clipped and relative to each line's start, so a
// line that moves keeps its runs. Lines and runs are in text order.
void assignFormatRuns(QList<VorelLine>& lines, qsizetype first, qsizetype last, const QList<LineFormatRun>& runs);
