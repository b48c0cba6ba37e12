/*
 * Builds the configuration value, its four presets and the theme choice. Each preset passes what
 * sets it apart to one file-local helper, which adds the settings they share and calls the
 * constructor. The presets leave the explicit theme empty, so the theme choice follows the colour
 * scheme until a caller sets one.
 */
#include "bibtexkit/views/bibtex_view_configuration.h"

#include <utility>

// Inside the parentheses a name means the parameter, not the member, so a moved parameter must not
// be read later.
BibTeXViewConfiguration::BibTeXViewConfiguration(
    bool showLineNumbers, bool showCopyButton, bool showMetadata, bool enableTextSelection,
    BibTeXEntry::FormattingStyle formattingStyle, std::optional<double> maxHeight, std::optional<double> minHeight,
    bool adaptToColorScheme, AnyBibTeXTheme lightTheme, AnyBibTeXTheme darkTheme,
    std::optional<AnyBibTeXTheme> explicitTheme, QMarginsF contentPadding, double cornerRadius, double lineSpacing,
    bool showBorder, double borderWidth, CopyButtonPosition copyButtonPosition, CopyButtonStyle copyButtonStyle)
    : showLineNumbers(showLineNumbers),
      showCopyButton(showCopyButton),
      showMetadata(showMetadata),
      enableTextSelection(enableTextSelection),
      formattingStyle(std::move(formattingStyle)),
      maxHeight(maxHeight),
      minHeight(minHeight),
      adaptToColorScheme(adaptToColorScheme),
      lightTheme(std::move(lightTheme)),
      darkTheme(std::move(darkTheme)),
      explicitTheme(std::move(explicitTheme)),
      contentPadding(contentPadding),
      cornerRadius(cornerRadius),
      lineSpacing(lineSpacing),
      showBorder(showBorder),
      borderWidth(borderWidth),
      copyButtonPosition(copyButtonPosition),
      copyButtonStyle(copyButtonStyle) {}

namespace {

using Position = BibTeXViewConfiguration::CopyButtonPosition;
using Style = BibTeXViewConfiguration::CopyButtonStyle;
using Formatting = BibTeXEntry::FormattingStyle;

QMarginsF all(double edge) { return {edge, edge, edge, edge}; }

// Fixed for every preset: text selection on, no height bounds, the default themes, line spacing
// 1.2 and a top trailing, icon-only button.
BibTeXViewConfiguration preset(bool lineNumbers, bool copyButton, bool metadata, const Formatting& style,
                               double padding, double radius, bool border) {
  // Arguments go by position, and neighbours of one type would swap without an error: the first
  // empty optional is the maximum height, the second the minimum. The border width is 1 even with
  // the border off, so showing it later needs no width.
  return {lineNumbers, copyButton, metadata, true, style, std::nullopt, std::nullopt, true, DefaultLightTheme(),
          DefaultDarkTheme(), std::nullopt, all(padding), radius, 1.2, border, 1, Position::topTrailing,
          Style::iconOnly};
}

}  // namespace

// The minimal preset writes entries in the standard style, not the style named minimal.
BibTeXViewConfiguration BibTeXViewConfiguration::minimal() {
  return preset(false, false, false, Formatting::standard(), 8, 4, false);
}
BibTeXViewConfiguration BibTeXViewConfiguration::compact() {
  return preset(false, true, false, Formatting::compact(), 8, 6, true);
}
BibTeXViewConfiguration BibTeXViewConfiguration::full() {
  return preset(true, true, true, Formatting::aligned(), 16, 12, true);
}
BibTeXViewConfiguration BibTeXViewConfiguration::mobile() {
  return preset(false, true, false, Formatting::compact(), 10, 8, true);
}

AnyBibTeXTheme BibTeXViewConfiguration::theme(BibTeXColorScheme scheme) const {
  // Wins for both schemes.
  if (explicitTheme) return *explicitTheme;
  return scheme == BibTeXColorScheme::dark ? darkTheme : lightTheme;
}
