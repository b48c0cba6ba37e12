// BibPaneModel: the bibliography pane's model of one .bib file: its records, the list's search,
// the selection, and the draft the detail editor works on. It reads the file's open document and
// writes by assigning the workspace's document text, the same text the editor shows, so every
// change is one undo step that the workspace autosaves; it never touches the disk itself but to
// read dropped files. Settled text changes (300 ms without another) reparse while the file is the
// selected one. Main thread only; it keeps no hold on the workspace, which outlives it.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

#include "core/bibliography/bib_record.h"

class Workspace;

class BibPaneModel : public QObject {
  Q_OBJECT

public:
  static constexpr int reparseDelayMs = 300;
  static constexpr qsizetype longFieldLength = 160;

  BibPaneModel(const QUrl& url, Workspace& workspace, QObject* parent = nullptr);
  ~BibPaneModel() override;

  const QUrl& url() const { return url_; }
  // After a move or rename: the model follows its file.
  void setURL(const QUrl& url) { url_ = url; }

  const QList<BibRecord>& records() const { return records_; }
  const QString& search() const { return search_; }
  void setSearch(const QString& search);
  const QSet<QString>& selectedIDs() const { return selectedIDs_; }
  void setSelectedIDs(const QSet<QString>& ids);
  const QString& draftKey() const { return draftKey_; }
  void setDraftKey(const QString& key);
  const QString& draftType() const { return draftType_; }
  void setDraftType(const QString& type);
  const QList<BibField>& draftFields() const { return draftFields_; }
  void setDraftFields(const QList<BibField>& fields);
  const QSet<QUuid>& longFieldIDs() const { return longFieldIDs_; }
  const std::optional<QString>& draftRecordID() const { return draftRecordID_; }

  QList<BibRecord> filteredRecords() const;
  QList<BibRecord> selectedRecords() const;
  std::optional<BibRecord> selectedRecord() const;
  bool isDuplicateKey(const QString& key, const QString& excludingID) const;
  static QSet<QUuid> longFieldIDs(const BibRecord& record);

  void reparse();
  void select(const BibRecord& record);
  void loadDraft(const BibRecord& record);
  void selectRecord(const QString& key);
  void commitDraft(const BibRecord& record, bool force);
  void commit(const BibRecord& record, const QString& type, const QString& key, const QList<BibField>& fields);
  void delete_(const QList<BibRecord>& records);
  void addRecord(const QString& type);
  // None on success, else the message to show.
  std::optional<QString> appendRaw(const QString& text);
  // Ctrl+Z and Ctrl+Shift+Z in the pane: the open document's own history, whose text the
  // workspace then takes as an edit.
  void undo();
  void redo();
  // Dropped files: only regular .bib files, never through a link, at most the store's text size.
  bool importFiles(const QList<QUrl>& urls);

  // When the list last changed the selection, in seconds of mediaTime(); 0 for none.
  static double selectionClickTime;
  // A monotonic clock in seconds for the timing lines.
  static double mediaTime();

Q_SIGNALS:
  void recordsChanged();
  void searchChanged();
  void selectedIDsChanged();
  void draftKeyChanged();
  void draftTypeChanged();
  void draftFieldsChanged();
  void longFieldIDsChanged();
  void draftRecordIDChanged();

private:
  QString fileText() const;
  void writeDocumentText(const QString& text);
  // One step back (undo) or forward (redo) in the open file's history, when it is this file's.
  void stepHistory(bool forward);
  void setRecords(const QList<BibRecord>& records);
  void textDidChange(const QString& text);
  void textDidSettle();

  QUrl url_;
  Workspace& workspace_;
  QList<BibRecord> records_;
  QString search_;
  QSet<QString> selectedIDs_;
  QString draftKey_;
  QString draftType_ = QStringLiteral("misc");
  QList<BibField> draftFields_;
  QSet<QUuid> longFieldIDs_;
  std::optional<QString> draftRecordID_;
  // The text subscription: the pending settle timer and the last text that settled.
  QMetaObject::Connection textObserver_;
  std::unique_ptr<QObject> settleTimer_;
  QString pendingText_;
  std::optional<QString> lastSettledText_;
};
