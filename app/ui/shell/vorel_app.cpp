#include "ui/shell/vorel_app.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <cstdio>

#include "core/shell/app_lifecycle.h"
#include "core/shell/commands.h"
#include "core/shell/finder_file_open.h"
#include "core/shell/recent_projects.h"
#include "core/shell/updater_backend.h"
#include "core/shell/updater_view_model.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/update_dialogs.h"
#include "core/settings/defaults_store.h"
#include "ui/shell/panels.h"
#include "ui/shell/release_notes_window.h"
#include "ui/shell/shell_windows.h"
#include "ui/shell/welcome_window.h"
#include "ui/settings/settings_view.h"
#include "ui/templates/template_picker_view.h"

namespace {

// Every window has a menu bar of its own, which acts for that window: the one its keys and clicks
// reach, whether or not the system has made it the active window (without a window manager it
// may not have).
const FocusedRecords* recordsOf(QMainWindow* window) {
  auto* project = qobject_cast<ProjectWindow*>(window);
  return project ? &project->records() : nullptr;
}

void logLine(const QString& text) { std::fprintf(stderr, "Vorel: %s\n", text.toUtf8().constData()); }

// A closed window waits for its deletion until the event loop's next turn: it is gone already.
template <typename Window>
Window* open(const QPointer<Window>& window) {
  return window && !(window->testAttribute(Qt::WA_WState_ExplicitShowHide) && window->isHidden()) ? window.data()
                                                                                                     : nullptr;
}

void raise(QMainWindow* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

VorelApp::VorelApp(Panels& panels, UpdaterViewModel* updater, QObject* parent)
    : QObject(parent), panels_(panels), updater_(updater) {
  if (updater_) {
    connect(updater_, &UpdaterViewModel::canCheckForUpdatesChanged, this, &VorelApp::refreshMenus);
    connect(updater_, &UpdaterViewModel::updateCheckFinished, this,
            [](const UpdateCheckResult& result) { UpdateDialogs::show(QApplication::activeWindow(), result); });
  }
  // Each welcome or project window shown installs the opener of open requests anew.
  captureFinderOpen() = [self = QPointer<VorelApp>(this)] {
    // The window opens on the next turn, as a window system's would: all files of one request
    // are entered first, so the later file of a folder is the one its new window selects.
    registerOpenProjectHandler([self](const QUrl& folder) {
      QMetaObject::invokeMethod(
          self,
          [self, folder] {
            if (self) self->openProject(folder.toLocalFile());
          },
          Qt::QueuedConnection);
    });
  };
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &VorelApp::refreshMenus);
  // Every project writes what it holds when the application stops being the one in use.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationInactive) Q_EMIT AppLifecycle::shared().willResignActive();
  });
}

VorelApp::~VorelApp() {
  // Requests from now on wait for the next shell's first window.
  captureFinderOpen() = {};
  openProjectHandler() = {};
  for (QMainWindow* window : windows()) delete window;
  delete about_;
}

AboutDialog* VorelApp::showAbout() {
  if (!about_) about_ = new AboutDialog;
  about_->present();
  return about_;
}

QMainWindow* VorelApp::openWindow(const QString& id) {
  if (QMainWindow* shown = open(byId_.value(id))) {
    raise(shown);
    return shown;
  }
  QMainWindow* window = nullptr;
  if (id == QLatin1String("welcome")) {
    auto* welcome = new WelcomeWindow(panels_, RecentProjects::shared(), DefaultsStore::standard());
    connect(welcome, &WelcomeWindow::openProjectRequested, this, &VorelApp::openProject);
    // The picker is a window of its own; it closes the welcome window once it has made a project.
    connect(welcome, &WelcomeWindow::templatePickerRequested, this, [this] { openWindow(QStringLiteral("template-picker")); });
    // Queued: the notes open beside the welcome window once it is up.
    connect(welcome, &WelcomeWindow::releaseNotesRequested, this, [this] { openWindow(QStringLiteral("release-notes")); },
            Qt::QueuedConnection);
    window = welcome;
  } else if (id == QLatin1String("release-notes")) {
    window = new ReleaseNotesWindow;
  } else if (id == QLatin1String("settings")) {
    window = new SettingsView;
  } else if (id == QLatin1String("template-picker")) {
    // Frameless and fixed, moved by its background; the picker is its whole content.
    auto* frame = new StandInWindow(QStringLiteral("New Project from Template"), WelcomeWindow::pickerSize, true);
    auto* picker = new TemplatePickerView(panels_, frame);
    picker->openProject = [this](const QString& folder) { openProject(folder); };
    picker->dismissWindow = [this](const QString& other) { closeWindow(other); };
    frame->setCentralWidget(picker);
    window = frame;
  } else {
    return nullptr;
  }
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
  installMenuBar(window);
  if (qobject_cast<WelcomeWindow*>(window) || id == QLatin1String("template-picker")) {
    // Frameless, the welcome window and the picker show no bar; their items keep their keys
    // through the window.
    window->menuBar()->hide();
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
      if (action->data().isValid()) window->addAction(action);
  }
  byId_.insert(id, window);
  // Registered only now: the first refresh above could not reach the new window's items.
  refreshMenus();
  raise(window);
  return window;
}

void VorelApp::closeWindow(const QString& id) {
  if (QMainWindow* shown = open(byId_.value(id))) shown->close();
}

ProjectWindow* VorelApp::openProject(const QString& folder) {
  QFileInfo info(folder);
  if (!info.exists()) {
    logLine(QStringLiteral("no such folder ") + folder);
    return nullptr;
  }
  if (!info.isDir()) {
    logLine(QStringLiteral("not a folder ") + folder);
    return nullptr;
  }
  if (!info.isReadable() || !info.isExecutable()) {
    logLine(QStringLiteral("cannot read folder ") + folder);
    return nullptr;
  }
  const QString canonical = info.canonicalFilePath();
  if (ProjectWindow* shown = open(projects_.value(canonical))) {
    raise(shown);
    return shown;
  }
  auto* window = new ProjectWindow(canonical, panels_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  connect(window, &ProjectWindow::recordsChanged, this, &VorelApp::refreshMenus);
  installMenuBar(window);
  projects_.insert(canonical, window);
  refreshMenus();
  raise(window);
  return window;
}

void VorelApp::openFolder() {
  std::optional<QString> folder = panels_.chooseProjectFolder(QApplication::activeWindow());
  if (!folder) return;
  openFolderArgument(*folder);
}

ProjectWindow* VorelApp::openFolderArgument(const QString& folder) {
  QFileInfo info(folder);
  if (info.isDir() && info.isReadable()) RecentProjects::shared().add(QUrl::fromLocalFile(info.canonicalFilePath()));
  return openProject(folder);
}

ProjectWindow* VorelApp::projectWindow(const QString& folder) const {
  return open(projects_.value(QFileInfo(folder).canonicalFilePath()));
}

QList<QMainWindow*> VorelApp::windows() const {
  QList<QMainWindow*> out;
  for (const auto& window : byId_)
    if (window) out.append(window);
  for (const auto& window : projects_)
    if (window) out.append(window);
  return out;
}

void VorelApp::installMenuBar(QMainWindow* window) {
  auto* bar = new QMenuBar(window);
  for (const QString& title : commandMenus()) {
    QMenu* menu = bar->addMenu(title);
    for (const CommandItem& item : commandTable()) {
      if (item.menu != title) continue;
      if (!item.id) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(item.title);
      const CommandId id = *item.id;
      action->setData(int(id));
      if (item.key) action->setShortcut(QKeySequence(*item.key));
      action->setCheckable(item.isSwitch);
      connect(action, &QAction::triggered, this, [this, id, owner = QPointer<QMainWindow>(window)] {
        // A switch's proposed state is ignored: the record's toggle decides. The action runs on a
        // copy, since it may publish new records and so replace the closure being called.
        const FocusedRecords* own = owner ? recordsOf(owner) : nullptr;
        std::optional<FocusedRecords> records;
        if (own) records = *own;
        if (!performRecordCommand(id, records ? &*records : nullptr)) {
          if (id == CommandId::newWelcomeWindow) openWindow(QStringLiteral("welcome"));
          else if (id == CommandId::openFolder) openFolder();
          else if (id == CommandId::settings) openWindow(QStringLiteral("settings"));
          else if (id == CommandId::about) showAbout();
          else if (id == CommandId::checkForUpdates && updater_ && updater_->canCheckForUpdates())
            updater_->requestUpdateCheck();
          else if (id == CommandId::closeTabOrWindow && owner) owner->close();
        }
        refreshMenus();
      });
    }
    connect(menu, &QMenu::aboutToShow, this, &VorelApp::refreshMenus);
    // Escape out of a menu leaves Qt's menu bar holding the keyboard, invisibly here, so the
    // next keys were lost: once the menu has gone, the bar hands the focus back.
    connect(menu, &QMenu::aboutToHide, bar, [bar = QPointer<QMenuBar>(bar)] {
      QMetaObject::invokeMethod(
          bar,
          [bar] {
            if (!bar || !bar->hasFocus() || QApplication::activePopupWidget()) return;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
          },
          Qt::QueuedConnection);
    });
  }
  window->setMenuBar(bar);
  refreshMenus();
}

void VorelApp::refreshMenus() {
  for (QMainWindow* window : windows()) {
    const FocusedRecords* records = recordsOf(window);
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
      if (!action->data().isValid()) continue;
      CommandState state =
          commandState(CommandId(action->data().toInt()), records, updater_ && updater_->canCheckForUpdates());
      action->setEnabled(state.enabled);
      action->setText(state.title);
      if (action->isCheckable()) action->setChecked(state.checked);
    }
  }
}
