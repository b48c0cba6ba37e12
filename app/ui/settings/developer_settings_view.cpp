/*
 * Builds one radio button per preview engine and keeps the page in step with AppSettings. A click
 * only writes the chosen engine to the settings; their changed signal then runs refresh(), which
 * sets the buttons, the description and the fallback note. The button that opens the release notes
 * stays outside this loop and just calls the callback it was given.
 */
#include "ui/settings/developer_settings_view.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "core/settings/app_settings.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

DeveloperSettingsView::DeveloperSettingsView(AppSettings& settings, std::function<void(const QString&)> openWindow,
                                             QWidget* parent)
    : SettingsForm(parent), settings_(settings), openWindow_(std::move(openWindow)) {
  QVBoxLayout* rows = addSection(tr("Live Preview"));
  rows->addWidget(new QLabel(tr("Rendering engine")));
  auto* group = new QButtonGroup(this);
  for (PreviewBackend backend : allPreviewBackends()) {
    auto* button = new QRadioButton(rowLabel(backend));
    // The enum value doubles as the button's id in the group, so the click handler can cast the id
    // straight back to an engine.
    group->addButton(button, int(backend));
    // Other code looks buttons up as engines_[int(backend)], so allPreviewBackends() has to list
    // the engines in the order of their enum values, starting at 0 and without gaps.
    engines_.append(button);
    rows->addWidget(button);
  }
  description_ = captionText({});
  rows->addWidget(description_);
  note_ = captionText({});
  QPalette orange = note_->palette();
  orange.setColor(QPalette::WindowText, toQColor(namedColor(NamedColor::orange), Appearance::isDark()));
  note_->setPalette(orange);
  rows->addWidget(note_);

  rows = addSection(tr("Release Notes"));
  releaseNotes_ = new QPushButton(tr("Show “What's New” Window"));
  releaseNotes_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  rows->addWidget(releaseNotes_);
  rows->addWidget(captionText(tr("Opens the What's New window that normally appears once after an update.")));
  finishSections();

  // idClicked comes from user clicks, not from setChecked(), so refresh() cannot write a setting
  // through this connection.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { settings_.setPreviewBackend(PreviewBackend(id)); });
  connect(releaseNotes_, &QPushButton::clicked, this, [this] {
    // An empty callback is allowed; the click then does nothing.
    if (openWindow_) openWindow_(QStringLiteral("release-notes"));
  });
  connect(&settings_, &AppSettings::changed, this, &DeveloperSettingsView::refresh);
  refresh();
}

QString DeveloperSettingsView::rowLabel(PreviewBackend backend) {
  // There is no default case, so compilers that check enum switches can report an engine added
  // without a label. A value outside the enum gets an empty string.
  switch (backend) {
    case PreviewBackend::native: return QStringLiteral("Native (vector)");
    case PreviewBackend::displayList: return QStringLiteral("Native (display list)");
    case PreviewBackend::smooth: return QStringLiteral("Smooth");
    case PreviewBackend::pdf: return QStringLiteral("PDF (QtPdf)");
  }
  return {};
}

QString DeveloperSettingsView::description(PreviewBackend backend) {
  switch (backend) {
    case PreviewBackend::native:
      return QStringLiteral("Native vector renderer (Runel → PDF → QtPdf). Crisp full-res text at any zoom and low CPU. "
                            "Recommended.");
    case PreviewBackend::displayList:
      return QStringLiteral("Native display-list renderer. Renders images well and fills in smoothly across cores; uses "
                            "more CPU.");
    case PreviewBackend::smooth:
      return QStringLiteral("Display-list renderer with system text (PDF-matching stem weight) and continuous-resolution "
                            "resize. Default.");
    case PreviewBackend::pdf:
      return QStringLiteral("Renders to a PDF and displays it with QtPdf. Uses more memory; useful for exact PDF fidelity.");
  }
  return {};
}

void DeveloperSettingsView::refresh() {
  const PreviewBackend chosen = settings_.previewBackend();
  for (PreviewBackend backend : allPreviewBackends()) {
    const QSignalBlocker block(engines_[int(backend)]);
    // An exclusive group ignores unchecking its current button; the old one is cleared when the
    // chosen one is checked. The order of the loop therefore does not matter.
    engines_[int(backend)]->setChecked(backend == chosen);
  }
  // The chosen engine's text, also while the preview falls back to another.
  description_->setText(description(chosen));
  const PreviewBackend effective = settings_.effectivePreviewBackend();
  note_->setVisible(effective != chosen);
  // While hidden, the note keeps its last text. Both names go into one arg() call, so a percent
  // sign in the first is not taken for a placeholder.
  if (effective != chosen)
    note_->setText(tr("Runel %1 is selected — the preview renders with %2. Display-list engines need the latest compiler.")
                       .arg(label(settings_.runelVersion()), rowLabel(effective)));
}
