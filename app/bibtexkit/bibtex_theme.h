// Highlighting themes: BibTeXTheme is the interface a theme implements (a name, a colour per token
// kind, the colours around a BibTeX display and a font); seven built-in themes; AdaptiveTheme,
// which answers from a light or a dark theme by the current colour scheme; AnyBibTeXTheme, an
// owned copy of any theme. Colours and fonts are plain descriptors that views resolve, so the kit
// needs nothing of QtGui. Built-in themes hold no state and may be read on any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "bibtexkit/bibtex_token.h"

enum class BibTeXColorScheme : std::uint8_t { light, dark };

// sRGB components, or a named or hierarchical colour that follows the colour scheme.
struct BibTeXColor {
  enum class Named : std::uint8_t {
    none,
    blue,
    orange,
    green,
    red,
    purple,
    pink,
    teal,
    indigo,
    brown,
    gray,
    white,
    black,
    primary,
    secondary,
    systemBlue,
  };
  struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
  };

  Named named = Named::none;
  double red = 0, green = 0, blue = 0;
  // Multiplies a named colour's own opacity.
  double opacity = 1;

  static BibTeXColor rgb(double red, double green, double blue) { return {Named::none, red, green, blue, 1}; }
  static BibTeXColor grey(double white) { return rgb(white, white, white); }
  static BibTeXColor of(Named named) { return {named, 0, 0, 0, 1}; }
  BibTeXColor withOpacity(double value) const {
    BibTeXColor copy = *this;
    copy.opacity = value;
    return copy;
  }

  // Components in [0, 1]: a NaN counts as 0, anything outside is clamped.
  RGBA resolved(BibTeXColorScheme scheme) const;

  friend bool operator==(const BibTeXColor&, const BibTeXColor&) = default;
};

// A monospaced font at the platform's body text size or at a fixed size in points.
struct BibTeXFont {
  bool monospaced = true;
  std::optional<double> pointSize;  // nothing: the body text size
  bool bold = false;
  bool italic = false;

  static BibTeXFont bodyMonospaced() { return {}; }
  static BibTeXFont monospacedOfSize(double points) { return {true, points, false, false}; }
  BibTeXFont bolded() const {
    BibTeXFont copy = *this;
    copy.bold = true;
    return copy;
  }
  BibTeXFont italicized() const {
    BibTeXFont copy = *this;
    copy.italic = true;
    return copy;
  }

  friend bool operator==(const BibTeXFont&, const BibTeXFont&) = default;
};

class BibTeXTheme {
public:
  virtual ~BibTeXTheme() = default;

  virtual QString name() const = 0;
  virtual BibTeXColor backgroundColor() const = 0;
  virtual BibTeXColor entryTypeColor() const = 0;
  virtual BibTeXColor citationKeyColor() const = 0;
  virtual BibTeXColor fieldNameColor() const = 0;
  virtual BibTeXColor stringColor() const = 0;
  virtual BibTeXColor numberColor() const = 0;
  virtual BibTeXColor punctuationColor() const = 0;
  virtual BibTeXColor operatorColor() const = 0;
  virtual BibTeXColor commentColor() const = 0;
  virtual BibTeXColor specialColor() const = 0;
  virtual BibTeXColor constantColor() const = 0;
  virtual BibTeXColor commandColor() const = 0;
  virtual BibTeXColor mathColor() const = 0;
  virtual BibTeXColor accentColor() const = 0;
  virtual BibTeXColor textColor() const = 0;
  virtual BibTeXColor lineNumberColor() const = 0;
  virtual BibTeXColor selectionColor() const = 0;
  virtual BibTeXColor borderColor() const = 0;
  virtual BibTeXFont font() const = 0;
  virtual double fontSize() const = 0;

  // Derived from the members above; no theme replaces them.
  BibTeXColor environmentColor() const { return commandColor(); }
  BibTeXColor specialCharColor() const { return accentColor(); }
  BibTeXColor color(BibTeXToken token) const;
};

// An owned, immutable copy of a theme of any type. Copies share the one theme, which nothing
// changes, so a copy costs a reference count.
class AnyBibTeXTheme {
public:
  template <class Theme, class = std::enable_if_t<std::is_base_of_v<BibTeXTheme, std::decay_t<Theme>> &&
                                                  !std::is_same_v<std::decay_t<Theme>, AnyBibTeXTheme>>>
  AnyBibTeXTheme(Theme&& theme)  // NOLINT: any theme converts
      : m_theme(std::make_shared<const std::decay_t<Theme>>(std::forward<Theme>(theme))) {}

  const BibTeXTheme& operator*() const { return *m_theme; }
  const BibTeXTheme* operator->() const { return m_theme.get(); }

private:
  std::shared_ptr<const BibTeXTheme> m_theme;
};

#define VOREL_BIBTEX_THEME_MEMBERS                         \
  QString name() const override;                           \
  BibTeXColor backgroundColor() const override;            \
  BibTeXColor entryTypeColor() const override;             \
  BibTeXColor citationKeyColor() const override;           \
  BibTeXColor fieldNameColor() const override;             \
  BibTeXColor stringColor() const override;                \
  BibTeXColor numberColor() const override;                \
  BibTeXColor punctuationColor() const override;           \
  BibTeXColor operatorColor() const override;              \
  BibTeXColor commentColor() const override;               \
  BibTeXColor specialColor() const override;               \
  BibTeXColor constantColor() const override;              \
  BibTeXColor commandColor() const override;               \
  BibTeXColor mathColor() const override;                  \
  BibTeXColor accentColor() const override;                \
  BibTeXColor textColor() const override;                  \
  BibTeXColor lineNumberColor() const override;            \
  BibTeXColor selectionColor() const override;             \
  BibTeXColor borderColor() const override;                \
  BibTeXFont font() const override;                        \
  double fontSize() const override;

class DefaultLightTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class DefaultDarkTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class XcodeLightTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class XcodeDarkTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class MonokaiTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class SolarizedLightTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};
class SolarizedDarkTheme final : public BibTeXTheme {
public:
  VOREL_BIBTEX_THEME_MEMBERS
};

// Answers every member from the dark theme while the scheme source says dark, from the light one
// otherwise, asking the source at every read. Without a source it answers light. The views give
// it a source that reads the app's appearance, on the main thread.
class AdaptiveTheme final : public BibTeXTheme {
public:
  using ColorSchemeSource = std::function<BibTeXColorScheme()>;

  AdaptiveTheme(AnyBibTeXTheme light, AnyBibTeXTheme dark, ColorSchemeSource source = {});

  const AnyBibTeXTheme& lightTheme() const { return m_lightTheme; }
  const AnyBibTeXTheme& darkTheme() const { return m_darkTheme; }

  VOREL_BIBTEX_THEME_MEMBERS

private:
  const BibTeXTheme& current() const;

  AnyBibTeXTheme m_lightTheme;
  AnyBibTeXTheme m_darkTheme;
  ColorSchemeSource m_colorScheme;
};

#undef VOREL_BIBTEX_THEME_MEMBERS

struct BibTeXKit {
  BibTeXKit() = delete;
  static constexpr const char* version = "1.0.0";
  static constexpr const char* bundleIdentifier = "dev.runel.vorel.bibtexkit";
};
