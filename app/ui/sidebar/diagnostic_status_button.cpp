/*
 * Keeps a toolbar icon in step with the compiler's displayed diagnostics. The change signal leads
 * to refresh(), which works out the level and either paints its colour at once or starts a fade
 * whose frames come back through paintIcon().
 */
#include "ui/sidebar/diagnostic_status_button.h"

#include <QVariantAnimation>

#include "render/compile/runel_compiler.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

DiagnosticStatusButton::DiagnosticStatusButton(RunelCompiler& compiler, QWidget* parent)
    : QToolButton(parent), compiler_(compiler) {
  setAutoRaise(true);
  setIconSize(QSize(16, 16));
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(350);
  fade_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { paintIcon(value.value<QColor>()); });
  connect(&compiler_, &RunelCompiler::displayedDiagnosticsChanged, this, [this] { refresh(true); });
  // Paints directly, as there is no earlier colour to fade from.
  refresh(false);
}

QColor DiagnosticStatusButton::levelColour(DiagnosticLevel level) const {
  switch (level) {
    case DiagnosticLevel::error: return SidebarStyle::color(problemRed);
    case DiagnosticLevel::warning: return SidebarStyle::color(problemYellow);
    case DiagnosticLevel::clean: break;
  }
  return SidebarStyle::color(NamedColor::secondaryLabel);
}

void DiagnosticStatusButton::refresh(bool animated) {
  const QList<RunelBridge::Diagnostic>& diagnostics = compiler_.displayedDiagnostics();
  setToolTip(diagnosticStatusHelp(diagnostics));
  const DiagnosticLevel next = diagnosticLevel(diagnostics);
  const bool changed = next != level_;
  level_ = next;
  const QColor target = levelColour(next);
  // A change in mid-fade starts from the colour now on screen: yellow turning red, then clean,
  // goes on from the orange between without a jump.
  if (animated && changed && shown_.isValid()) {
    fade_->stop();
    fade_->setStartValue(shown_);
    fade_->setEndValue(target);
    fade_->start();
    return;
  }
  // With the level unchanged, a running fade is left to finish; painting here would jump to its
  // end colour.
  if (fade_->state() != QAbstractAnimation::Running) paintIcon(target);
}

void DiagnosticStatusButton::paintIcon(const QColor& colour) {
  shown_ = colour;
  // Not the catalogue's icon cache: a fade asks for a new colour on every frame.
  setIcon(QIcon(QPixmap::fromImage(SymbolCatalog::image(u"exclamationmark.triangle.fill", colour, 16, devicePixelRatioF()))));
}
