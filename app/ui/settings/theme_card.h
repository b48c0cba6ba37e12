// ThemeCard: one editor theme in the settings' grid: a swatch of the theme's background with five
// of its colours as dots, and its name; selected, the swatch gets the accent outline and the card
// a faint accent ground. ThemeSampleView: two lines of Runel source in the editor's font and the
// theme's colours, on the theme's background. Both paint from values they are given. Main thread.
#pragma once

#include <QAbstractButton>
#include <QFont>

#include "core/editor/services/editor_theme.h"

class ThemeCard : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int minimumWidth = 150;

  explicit ThemeCard(const EditorTheme& theme, QWidget* parent = nullptr);

  const EditorTheme& theme() const { return theme_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  // The swatch's rectangle, in the card's coordinates.
  QRectF swatchRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QFont nameFont() const;

  EditorTheme theme_;
  bool selected_ = false;
};

class ThemeSampleView : public QWidget {
  Q_OBJECT
public:
  explicit ThemeSampleView(QWidget* parent = nullptr);

  void setLook(const EditorTheme& theme, const QFont& font);
  const EditorTheme& theme() const { return theme_; }
  const QFont& sampleFont() const { return font_; }
  // Where «#let », the first text, is drawn, in the view's coordinates.
  QRectF keywordRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  EditorTheme theme_;
  QFont font_;
};
