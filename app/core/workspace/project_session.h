// ProjectSession: the tabs a project window had open and which one was active, kept in the
// hidden file ".vorel" in the project folder. Entries are paths relative to the folder (a file
// outside it keeps only its name). The file is pretty-printed JSON with sorted keys and "/"
// written as "\/"; the same session always gives the same bytes, and an unchanged session is
// never rewritten. Reading is tolerant: a missing or mistyped key takes its default. Main thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "core/workspace/editor_tab.h"

struct ProjectSession {
  qint64 version = 1;
  QStringList tabs;
  qint64 activeTabIndex = 0;
  bool operator==(const ProjectSession&) const = default;

  // The session of `tabs` in `root`: the tabs showing files, in order, and the active one's
  // position among them (0 when the active tab shows none).
  static ProjectSession fromTabs(const QUrl& root, const QList<EditorTab>& tabs, const QUuid& activeTabId);

  // The session file of a project folder.
  static QString filePath(const QUrl& root);

  QByteArray encode() const;
  // The session in `bytes`; none, with the reason in `error`, when they are not a JSON object.
  static std::optional<ProjectSession> decode(const QByteArray& bytes, QString* error = nullptr);

  // Writes the session file of `root` unless it already holds these bytes; a failure is logged.
  void save(const QUrl& root) const;
};
