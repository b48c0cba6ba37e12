// The older-compiler notice of a project window. Warnings about deprecated features from the
// built-in compiler suggest a document written for an older Runel; the notice then offers the
// 0.14 compiler library: to switch to it when it is installed, else to download it and switch
// once that succeeds. Dismissed, it stays away in its window until another file is selected.
// Main thread.
#pragma once

#include <QList>
#include <QObject>

#include "core/compile/compiler_version_store.h"
#include "core/compile/runel_bridge.h"
#include "core/settings/runel_version.h"

class AppSettings;

// A warning (never an error) whose message holds "deprecated" in any letter case.
bool warnsOfDeprecation(const QList<RunelBridge::Diagnostic>& diagnostics);

class CompatNotice : public QObject {
  Q_OBJECT
public:
  enum class Action { use, download, downloading };

  CompatNotice(AppSettings& settings, CompilerVersionStore& store, QObject* parent = nullptr);

  // The built-in compiler is selected, the notice is not dismissed and the settled diagnostics
  // warn of deprecated features.
  bool isVisible() const;
  // What the action area offers: switching, downloading, or a download under way.
  Action action() const;

  bool dismissed() const { return dismissed_; }
  void setDismissed(bool dismissed);
  // The compile service's settled diagnostics of the shown file.
  void setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics);

  // The action button: switches to 0.14 now, or once its download has installed it.
  void perform();

Q_SIGNALS:
  void changed();

private:
  AppSettings& settings_;
  CompilerVersionStore& store_;
  bool dismissed_ = false;
  bool warns_ = false;
};
