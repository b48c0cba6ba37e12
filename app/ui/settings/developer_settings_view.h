// DeveloperSettingsView: the preview's rendering engine, the description of the chosen one, a note
// while an older compiler makes the preview fall back to the native renderer, and a button that
// opens the release notes. It redraws from the settings on every change. Main thread.
#pragma once

#include <QList>
#include <functional>

#include "core/settings/preview_backend.h"
#include "ui/settings/settings_form.h"

class AppSettings;
class QLabel;
class QPushButton;
class QRadioButton;

class DeveloperSettingsView : public SettingsForm {
  Q_OBJECT
public:
  // `openWindow` opens a window by its id ("release-notes").
  DeveloperSettingsView(AppSettings& settings, std::function<void(const QString&)> openWindow,
                        QWidget* parent = nullptr);

  // The row label and the description of an engine, shown as written.
  static QString rowLabel(PreviewBackend backend);
  static QString description(PreviewBackend backend);

  QRadioButton* engineButton(PreviewBackend backend) const { return engines_[int(backend)]; }
  QLabel* descriptionText() const { return description_; }
  // Hidden unless the effective engine differs from the chosen one.
  QLabel* compatibilityNote() const { return note_; }
  QPushButton* releaseNotesButton() const { return releaseNotes_; }

private:
  void refresh();

  AppSettings& settings_;
  std::function<void(const QString&)> openWindow_;
  QList<QRadioButton*> engines_;
  QLabel* description_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* releaseNotes_ = nullptr;
};
