// The action records the key project window publishes for the menu commands. Commands never act
// on a project themselves: they read these, call them, or are disabled by their absence.
#pragma once

#include <functional>
#include <optional>

struct SaveDocumentAction {
  bool canSave = false;
  std::function<void()> perform;
  bool canSaveAll = false;
  std::function<void()> performSaveAll;
};

struct TabActions {
  bool canCloseTab = false;
  std::function<void()> closeTab;
  bool canCycle = false;
  std::function<void()> nextTab;
  std::function<void()> previousTab;
};

struct PreviewActions {
  bool isLive = false;
  std::function<void()> toggleLive;
  bool followsCursor = false;
  std::function<void()> toggleFollowCursor;
  bool isDetached = false;
  std::function<void()> toggleDetached;
  bool canLock = false;
  bool isLockedToActive = false;
  std::function<void()> toggleLock;
};

// The five focused values of one window; an absent value disables its items.
struct FocusedRecords {
  std::optional<SaveDocumentAction> save;
  std::optional<TabActions> tabs;
  std::function<void()> exportDocument;
  std::function<void()> findInProject;
  std::optional<PreviewActions> preview;
};
