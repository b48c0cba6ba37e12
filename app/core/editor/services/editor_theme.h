// EditorTheme: the editor's colour scheme, 31 colours for its surfaces, the syntax token kinds and
// the diagnostic banners. Themes are immutable values; a theme is identified by its id, so two
// themes of one id are equal whatever their colours, and anything cached per theme is keyed by the
// id. The seven built-in themes are built once per process, on first use, safely against threads.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "core/editor/services/editor_color.h"

struct EditorTheme {
  QString id;
  QString name;
  bool isBuiltIn = false;
  EditorColor background;
  EditorColor gutterBackground;
  EditorColor currentLineHighlight;
  EditorColor selection;
  EditorColor caret;
  EditorColor bracketMatch;
  EditorColor findMatch;
  EditorColor plainText;
  EditorColor lineNumber;
  EditorColor activeLineNumber;
  EditorColor comment;
  EditorColor string;
  EditorColor number;
  EditorColor escape;
  EditorColor keyword;
  EditorColor function;
  EditorColor interpolated;
  EditorColor heading;
  EditorColor raw;
  EditorColor link;
  EditorColor label;
  EditorColor reference;
  EditorColor mathDelimiter;
  EditorColor mathOperator;
  EditorColor operatorToken;
  EditorColor listMarker;
  EditorColor error;
  EditorColor errorBannerBackground;
  EditorColor errorBannerText;
  EditorColor warningBannerBackground;
  EditorColor warningBannerText;

  bool operator==(const EditorTheme& other) const { return id == other.id; }

  static const EditorTheme& xcodeDefault();
  static const EditorTheme& runelDefault();
  static const EditorTheme& nord();
  static const EditorTheme& atomOne();
  static const EditorTheme& gruvbox();
  static const EditorTheme& catppuccinMocha();
  static const EditorTheme& catppuccinLatte();

  // The seven themes in the settings' order.
  static const QList<EditorTheme>& builtInThemes();
  // The built-in theme of `id`; "xcode-default" for an id that names none.
  static const EditorTheme& resolve(QStringView id);
};
