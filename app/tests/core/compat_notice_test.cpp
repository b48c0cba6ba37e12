// The older-compiler notice over a fake compiler store: which diagnostics bring it, what hides it,
// and its action with 0.14 installed, downloading, and after a download that failed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/window/compat_notice.h"

namespace compat_notice_test {

using Diagnostic = RunelBridge::Diagnostic;

Diagnostic diagnostic(Diagnostic::Severity severity, const QString& message) {
  Diagnostic d;
  d.severity = severity;
  d.message = message;
  return d;
}

// The capital D makes each test that uses this depend on the word being matched without regard to
// case.
const Diagnostic deprecated = diagnostic(Diagnostic::Severity::warning, "`par.first` is Deprecated");

// A download here never ends by itself. The test holds it open after download() and decides its
// result with end(), so the state in between can be checked.
class FakeStore final : public CompilerVersionStore {
public:
  int downloads = 0;
  std::function<void()> finish;  // the pending download's end

  void install() { setDownloaded(RunelVersion::v0_14, true); }
  void download(RunelVersion version, std::function<void()> done) override {
    ++downloads;
    setInProgress(version, true);
    finish = std::move(done);
  }
  void delete_(RunelVersion) override {}
  void end(bool success) {
    // Installed before the callback runs, so the callback finds the version there. After a failure
    // it runs as well, and must see from the store that nothing was installed.
    if (success) install();
    setInProgress(RunelVersion::v0_14, false);
    // Moved to a local first, so a callback that starts another download can store a new one
    // without destroying the function that is running.
    if (std::function<void()> done = std::move(finish)) done();
  }
};

// Members are built in this order and destroyed in reverse: the settings need the defaults, and
// the notice needs both settings and store.
struct Fixture {
  QTemporaryDir dir;
  DefaultsStore defaults{dir.filePath("defaults.json")};
  AppSettings settings{defaults};
  FakeStore store;
  CompatNotice notice{settings, store};
};

TEST(CompatNotice, OnlyADeprecationWarningUnderTheBuiltInCompilerShowsIt) {
  // A diagnostic must be a warning and contain the word; an error with the same word does not
  // count. In the last case one match among several is enough.
  const struct {
    QList<Diagnostic> diagnostics;
    bool shows;
  } cases[] = {
      {{}, false},
      {{deprecated}, true},
      {{diagnostic(Diagnostic::Severity::warning, "DEPRECATED: use `grid`")}, true},
      {{diagnostic(Diagnostic::Severity::error, "deprecated and removed")}, false},
      {{diagnostic(Diagnostic::Severity::warning, "unused label")}, false},
      {{diagnostic(Diagnostic::Severity::error, "deprecated"), deprecated}, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.notice.setDiagnostics(c.diagnostics);
    // The message names the last diagnostic, and last() needs a list that is not empty, hence the
    // check.
    EXPECT_EQ(f.notice.isVisible(), c.shows) << (c.diagnostics.isEmpty() ? "" : c.diagnostics.last().message.toStdString());
  }
  Fixture f;
  f.notice.setDiagnostics({deprecated});
  for (RunelVersion older : {RunelVersion::v0_14, RunelVersion::v0_13, RunelVersion::v0_11}) {
    // Changing the version is enough to hide the notice, although the diagnostics stay the same.
    f.settings.setRunelVersion(older);
    EXPECT_FALSE(f.notice.isVisible());
  }
}

TEST(CompatNotice, DismissingHidesItUntilTheWindowClearsTheFlag) {
  Fixture f;
  f.notice.setDiagnostics({deprecated});
  f.notice.setDismissed(true);
  EXPECT_FALSE(f.notice.isVisible());
  // Another file: the flag goes, and the notice waits for that file's settled diagnostics.
  f.notice.setDiagnostics({});
  f.notice.setDismissed(false);
  EXPECT_FALSE(f.notice.isVisible());
  f.notice.setDiagnostics({deprecated});
  EXPECT_TRUE(f.notice.isVisible());
  // Another window's notice has its own flag.
  CompatNotice other(f.settings, f.store);
  other.setDiagnostics({deprecated});
  f.notice.setDismissed(true);
  EXPECT_TRUE(other.isVisible());
}

TEST(CompatNotice, TheActionSwitchesNowOrAfterASuccessfulDownload) {
  {
    Fixture f;
    f.store.install();
    f.notice.setDiagnostics({deprecated});
    EXPECT_EQ(f.notice.action(), CompatNotice::Action::use);
    // With the version on disk the switch happens within the call, and no download starts.
    f.notice.perform();
    EXPECT_EQ(f.settings.runelVersion(), RunelVersion::v0_14);
    EXPECT_EQ(f.store.downloads, 0);
    EXPECT_FALSE(f.notice.isVisible());
  }
  Fixture f;
  f.notice.setDiagnostics({deprecated});
  EXPECT_EQ(f.notice.action(), CompatNotice::Action::download);
  f.notice.perform();
  EXPECT_EQ(f.notice.action(), CompatNotice::Action::downloading);
  f.notice.perform();  // the spinner stands in for the button; nothing starts twice
  EXPECT_EQ(f.store.downloads, 1);
  // A failure leaves the compiler choice alone and offers the download again, so the user can
  // retry.
  f.store.end(false);
  EXPECT_EQ(f.notice.action(), CompatNotice::Action::download);
  EXPECT_EQ(f.settings.runelVersion(), RunelVersion::latest);
  EXPECT_TRUE(f.notice.isVisible());
  f.notice.perform();
  // Nobody calls perform() again: the switch comes from the callback given to the store.
  f.store.end(true);
  EXPECT_EQ(f.settings.runelVersion(), RunelVersion::v0_14);
  EXPECT_FALSE(f.notice.isVisible());
}

}  // namespace compat_notice_test
