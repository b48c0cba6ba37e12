// BibTeXViewConfiguration: what a BibTeX view shows and how (optional parts, formatting style,
// height bounds, themes, spacing, border, copy button), with four presets and the theme choice
// for a colour scheme. A plain value: the initialiser stores what it is given, unchecked, and a
// copy shares only the immutable themes. Qt Core only.
#pragma once

#include <QMarginsF>

#include <cstdint>
#include <optional>

#include "bibtexkit/bibtex_entry.h"
#include "bibtexkit/bibtex_theme.h"

struct BibTeXViewConfiguration {
  enum class CopyButtonPosition : std::uint8_t { topLeading, topTrailing, bottomLeading, bottomTrailing, inline_ };
  enum class CopyButtonStyle : std::uint8_t { iconOnly, labeled, compact };

  BibTeXViewConfiguration(bool showLineNumbers, bool showCopyButton, bool showMetadata, bool enableTextSelection,
                          BibTeXEntry::FormattingStyle formattingStyle, std::optional<double> maxHeight,
                          std::optional<double> minHeight, bool adaptToColorScheme, AnyBibTeXTheme lightTheme,
                          AnyBibTeXTheme darkTheme, std::optional<AnyBibTeXTheme> explicitTheme,
                          QMarginsF contentPadding, double cornerRadius, double lineSpacing, bool showBorder,
                          double borderWidth, CopyButtonPosition copyButtonPosition,
                          CopyButtonStyle copyButtonStyle);

  bool showLineNumbers;
  bool showCopyButton;
  bool showMetadata;
  bool enableTextSelection;
  BibTeXEntry::FormattingStyle formattingStyle;
  std::optional<double> maxHeight;
  // Nothing: 60 points.
  std::optional<double> minHeight;
  // Carried and copied; the theme choice does not read it.
  bool adaptToColorScheme;
  AnyBibTeXTheme lightTheme;
  AnyBibTeXTheme darkTheme;
  std::optional<AnyBibTeXTheme> explicitTheme;
  // QMarginsF's left and right stand for the leading and trailing edges.
  QMarginsF contentPadding;
  double cornerRadius;
  double lineSpacing;
  bool showBorder;
  double borderWidth;
  CopyButtonPosition copyButtonPosition;
  CopyButtonStyle copyButtonStyle;

  // Each made anew on every call.
  static BibTeXViewConfiguration minimal();
  static BibTeXViewConfiguration compact();
  static BibTeXViewConfiguration full();
  static BibTeXViewConfiguration mobile();

  // The explicit theme, else the dark theme for dark and the light one for anything else.
  AnyBibTeXTheme theme(BibTeXColorScheme scheme) const;
};
