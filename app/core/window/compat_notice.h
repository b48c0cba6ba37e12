// The older-compiler notice of a project window. Warnings about deprecated features from the
// built-in compiler suggest a document written for an older Runel; the notice then offers the
// 0.14 compiler library: to switch to it when it is installed, else to download it and switch
// once that succeeds. Dismissed, it stays away in its window until another file is selected.
//
// CompilerVersionStore is what the notice asks of the store of downloadable compilers. Main
// thread.
#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "core/compile/runel_bridge.h"
#include "core/settings/runel_version.h"

class AppSettings;

class CompilerVersionStore : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual bool isInstalled(RunelVersion version) const = 0;
  virtual bool isDownloading(RunelVersion version) const = 0;
  // Starts fetching `version`; `done` runs on the main thread once the attempt has ended, whether
  // it installed the version or not.
  virtual void download(RunelVersion version, std::function<void()> done) = 0;

  // The program's store. Downloading compilers is not built yet: it has nothing installed, and a
  // download ends at once without installing anything.
  static CompilerVersionStore& shared();

Q_SIGNALS:
  // A version was installed, or a download started or ended.
  void changed();
};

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
