// The menu command table: every item of the File, Edit, Window, Preview and Help menus with its title,
// key and kind, and the rules that turn the key window's records into an item's state and action.
// Each window's menu bar is built from this one table. Pure; main thread.
#pragma once

#include <QString>
#include <QList>
#include <QKeyCombination>
#include <optional>

#include "core/shell/focused_records.h"

enum class CommandId {
  newWelcomeWindow,
  openFolder,
  save,
  saveAll,
  closeTabOrWindow,
  exportPdf,
  findInProject,
  settings,
  nextTab,
  previousTab,
  lockPreview,
  livePreview,
  followCursor,
  detachPreview,
  about,
  checkForUpdates,
};

struct CommandItem {
  QString menu;  // "File", "Edit", "Window", "Preview", "Help"
  std::optional<CommandId> id;  // none: a divider
  QString title;
  std::optional<QKeyCombination> key;
  bool isSwitch = false;
};

// The table in menu order.
const QList<CommandItem>& commandTable();
QList<QString> commandMenus();

struct CommandState {
  bool enabled = false;
  bool checked = false;
  QString title;
};

// An item's state for the key window's records (null: no project window is key) and the update
// control's can-check flag.
CommandState commandState(CommandId id, const FocusedRecords* records, bool canCheckForUpdates = false);

// Performs a record-bound item; returns false when the shell must act (open a window, run the
// folder panel, close the key window, show About, check for updates). A switch ignores the state the menu proposes.
bool performRecordCommand(CommandId id, const FocusedRecords* records);
