// EditorTab: one tab of a project window: a fresh identity and the file it shows (none for the
// empty tab).
#pragma once

#include <QUrl>
#include <QUuid>

struct EditorTab {
  QUuid id = QUuid::createUuid();
  QUrl url;  // empty: the empty tab
  bool operator==(const EditorTab&) const = default;
};
