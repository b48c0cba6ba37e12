/*
 * Holds the menu items in one static table and answers how an item looks now and what choosing it
 * does. commandState() derives the enabled and checked flags and the title from the key window's
 * records. performRecordCommand() consults it again before calling a record's action, so a
 * disabled item does nothing even when triggered. Commands that no record can carry out go back to
 * the caller as false.
 */
#include "core/shell/commands.h"

#include "core/shell/keys.h"

namespace {
// Calling an empty std::function throws, so a record that carries no action is passed over.
void call(const std::function<void()>& action) {
  if (action) action();
}
}  // namespace

const QList<CommandItem>& commandTable() {
  using C = CommandId;
  // Built at the first call and shared by later ones. A row without an id is a divider, and a
  // trailing true marks a switch. A new command needs a row here, a case in commandState() and, if
  // a record performs it, one in performRecordCommand().
  static const QList<CommandItem> table = {
      {"File", C::newWelcomeWindow, "New Welcome Window", Keys::newWelcomeWindow},
      {"File", C::openFolder, QStringLiteral("Open Folder…"), Keys::openFolder},
      {"File", std::nullopt, {}, {}},
      {"File", C::save, "Save", Keys::save},
      {"File", C::saveAll, "Save All", Keys::saveAll},
      {"File", C::closeTabOrWindow, "Close", Keys::close},
      {"File", std::nullopt, {}, {}},
      {"File", C::exportPdf, QStringLiteral("Export PDF…"), Keys::exportPdf},
      {"Edit", C::findInProject, QStringLiteral("Find in Project…"), Keys::findInProject},
      // Linux has no application menu: the settings end the Edit menu.
      {"Edit", std::nullopt, {}, {}},
      {"Edit", C::settings, QStringLiteral("Settings…"), Keys::settings},
      {"Window", C::nextTab, "Show Next Tab", Keys::nextTab},
      {"Window", C::previousTab, "Show Previous Tab", Keys::previousTab},
      {"Window", std::nullopt, {}, {}},
      {"Preview", C::lockPreview, "Lock Preview to This File", Keys::lockPreview, true},
      {"Preview", std::nullopt, {}, {}},
      {"Preview", C::livePreview, "Live Preview", std::nullopt, true},
      {"Preview", C::followCursor, "Follow Cursor in Preview", std::nullopt, true},
      {"Preview", C::detachPreview, "Detach Preview", std::nullopt, true},
      {"Help", C::about, "About Vorel", std::nullopt},
      {"Help", C::checkForUpdates, QStringLiteral("Check for Updates…"), std::nullopt},
  };
  return table;
}

// The same strings as the table's first column, in the order they first appear there; a renamed
// menu has to change in both places.
QList<QString> commandMenus() { return {"File", "Edit", "Window", "Preview", "Help"}; }

CommandState commandState(CommandId id, const FocusedRecords* r, bool canCheckForUpdates) {
  // Each pointer is null when there are no records or the record is not set, so the cases below
  // need a single test.
  const SaveDocumentAction* save = r && r->save ? &*r->save : nullptr;
  const TabActions* tabs = r && r->tabs ? &*r->tabs : nullptr;
  const PreviewActions* preview = r && r->preview ? &*r->preview : nullptr;
  CommandState state;
  for (const CommandItem& item : commandTable())
    if (item.id == id) state.title = item.title;
  switch (id) {
    case CommandId::newWelcomeWindow:
    case CommandId::openFolder:
    case CommandId::settings:
    case CommandId::about:
      state.enabled = true;
      break;
    case CommandId::checkForUpdates:
      state.enabled = canCheckForUpdates;
      break;
    case CommandId::save:
      state.enabled = save && save->canSave;
      break;
    case CommandId::saveAll:
      state.enabled = save && save->canSaveAll;
      break;
    case CommandId::closeTabOrWindow:
      // Enabled even without records: what cannot close a tab closes the window, and the title
      // tells the two apart.
      state.enabled = true;
      if (tabs && tabs->canCloseTab) state.title = QStringLiteral("Close Tab");
      break;
    case CommandId::nextTab:
    case CommandId::previousTab:
      state.enabled = tabs && tabs->canCycle;
      break;
    case CommandId::exportPdf:
      state.enabled = r && r->exportDocument;
      break;
    case CommandId::findInProject:
      state.enabled = r && r->findInProject;
      break;
    case CommandId::lockPreview:
      state.enabled = preview && preview->canLock;
      state.checked = preview && preview->isLockedToActive;
      break;
    case CommandId::livePreview:
      // The record's presence is enough here, while locking also needs canLock.
      state.enabled = preview;
      state.checked = preview && preview->isLive;
      break;
    case CommandId::followCursor:
      state.enabled = preview;
      state.checked = preview && preview->followsCursor;
      break;
    case CommandId::detachPreview:
      state.enabled = preview;
      state.checked = preview && preview->isDetached;
      break;
  }
  return state;
}

bool performRecordCommand(CommandId id, const FocusedRecords* r) {
  // Has to come before the enabled test: commandState() is called there without the update flag,
  // so checkForUpdates would count as disabled and be reported as handled.
  if (id == CommandId::newWelcomeWindow || id == CommandId::openFolder || id == CommandId::settings || id == CommandId::about ||
      id == CommandId::checkForUpdates)
    return false;
  if (id == CommandId::closeTabOrWindow) {
    if (r && r->tabs && r->tabs->canCloseTab) {
      call(r->tabs->closeTab);
      return true;
    }
    return false;
  }
  // True means handled, so the shell does not act for a disabled item. Passing this test also
  // guarantees the records used below: nextTab, for one, is enabled only when `r` and its tabs are
  // set.
  if (!commandState(id, r).enabled) return true;
  switch (id) {
    case CommandId::save: call(r->save->perform); break;
    case CommandId::saveAll: call(r->save->performSaveAll); break;
    case CommandId::nextTab: call(r->tabs->nextTab); break;
    case CommandId::previousTab: call(r->tabs->previousTab); break;
    case CommandId::exportPdf: call(r->exportDocument); break;
    case CommandId::findInProject: call(r->findInProject); break;
    case CommandId::lockPreview: call(r->preview->toggleLock); break;
    case CommandId::livePreview: call(r->preview->toggleLive); break;
    case CommandId::followCursor: call(r->preview->toggleFollowCursor); break;
    case CommandId::detachPreview: call(r->preview->toggleDetached); break;
    default: break;
  }
  return true;
}
