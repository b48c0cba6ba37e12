// SettingsForm: the scrolling column of grouped sections every settings page is built from: a
// header, a rounded box of rows and an optional footer per section. It keeps no values; the pages
// bind their controls to the settings themselves. Main thread.
#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

class SettingsForm : public QScrollArea {
  Q_OBJECT
public:
  explicit SettingsForm(QWidget* parent = nullptr);

  // A new section at the end; its rows go into the returned layout.
  QVBoxLayout* addSection(const QString& header, const QString& footer = {});
  // Ends the column, so the sections keep their natural heights.
  void finishSections();

  // Wrapped text in the caption font: the secondary colour by default.
  static QLabel* captionText(const QString& text, QWidget* parent = nullptr);

private:
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
};
