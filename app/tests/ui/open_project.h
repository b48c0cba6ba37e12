// A project window over a temporary folder whose files the test writes, for the tests that drive
// a whole window: its sidebar, its editor, the file it settles on.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "activate_window.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "no_panels.h"
#include "ui/shell/shell_windows.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/window/project_window_view.h"

namespace vorel_test {

struct OpenProject {
  QTemporaryDir dir;
  NoPanels panels;
  std::unique_ptr<ProjectWindow> window;

  void write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  }
  QString root() const { return QFileInfo(dir.path()).canonicalFilePath(); }
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(root() + QLatin1Char('/') + name); }
  ProjectWindowView& view() const { return window->view(); }
  SidebarView& sidebar() const { return *view().sidebar(); }
  CodeEditorAdapter* editor() const { return view().editorHost() ? view().editorHost()->editor() : nullptr; }

  // Shown and exposed; with `takeFocus`, also the active window.
  bool open(bool takeFocus = false) {
    window = std::make_unique<ProjectWindow>(root(), panels);
    window->resize(1100, 700);
    if (takeFocus) return activate(window.get());
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  // The selection pass has run and the editor shows the file.
  bool settle(const QString& name) {
    return QTest::qWaitFor([&] {
      return view().workspace().selectedFileURL() == url(name) && editor() && editor()->presented() &&
             editor()->presented()->url == url(name);
    });
  }
};

}  // namespace vorel_test
