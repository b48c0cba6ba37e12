#include "bibtexkit/views/bibtex_text.h"

#include "bibtexkit/views/bibtex_view_environment.h"

BibTeXTextWidget::BibTeXTextWidget(BibTeXText text, QWidget* parent)
    : BibTeXTextCanvas(parent), m_value(std::move(text)) {
  // The text takes its natural size; whoever holds it scrolls it.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The two default themes are made once here, so that the runs are kept from paint to paint
  // while the scheme stays.
  const AnyBibTeXTheme light = DefaultLightTheme(), dark = DefaultDarkTheme();
  setLookSource([this, light, dark] {
    const BibTeXColorScheme scheme = BibTeXViewEnvironment::colorScheme();
    const AnyBibTeXTheme theme = m_value.theme() ? *m_value.theme() : scheme == BibTeXColorScheme::dark ? dark : light;
    return Look{theme, scheme, 0, 0};
  });
  BibTeXTextCanvas::setText(m_value.bibtex());
}

void BibTeXTextWidget::setText(BibTeXText text) {
  m_value = std::move(text);
  BibTeXTextCanvas::setText(m_value.bibtex());
  updateGeometry();
  viewport()->update();
}
