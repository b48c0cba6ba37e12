// DiagnosticStatusButton: the toolbar's one-symbol summary of the settled diagnostics: the
// triangle in the secondary colour when there are none, yellow with warnings only, red with an
// error, easing between them over 0.35 s; its tooltip counts them. Main thread.
#pragma once

#include <QColor>
#include <QToolButton>

#include "core/sidebar/problems_model.h"

class QVariantAnimation;
class RunelCompiler;

class DiagnosticStatusButton : public QToolButton {
  Q_OBJECT
public:
  explicit DiagnosticStatusButton(RunelCompiler& compiler, QWidget* parent = nullptr);

  DiagnosticLevel level() const { return level_; }

private:
  void refresh(bool animated);
  QColor levelColour(DiagnosticLevel level) const;
  void paintIcon(const QColor& colour);

  RunelCompiler& compiler_;
  DiagnosticLevel level_ = DiagnosticLevel::clean;
  QColor shown_;
  QVariantAnimation* fade_ = nullptr;
};
