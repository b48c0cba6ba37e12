// The problems list's rules: the settled diagnostics grouped by file (the active file's group
// first, the others by file name), the flat rows of headers and diagnostics, the selection and
// the keys, and the toolbar button's level and help text. ProblemsModel is the flat list model of
// the visible rows; a row names a group by URL and a diagnostic by index, so a new compile result
// may make it name another diagnostic or nothing. Main thread.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

#include "core/compile/runel_bridge.h"
#include "core/editor/services/editor_color.h"
#include "core/editor/services/editor_controllers.h"

struct ProblemGroup {
  QUrl url;
  std::vector<int> diagnostics;  // positions in the diagnostics list, in its order
  bool hasError = false;
};

// The groups of `diagnostics`: each under its file, or under `active` without one (left out when
// there is no active file); one pass, then a stable sort by problemGroupPrecedes.
std::vector<ProblemGroup> groupProblems(const QList<RunelBridge::Diagnostic>& diagnostics, const QUrl& active);
// The active file's group first, then by file name, case-insensitively in the user's locale.
bool problemGroupPrecedes(const QUrl& a, const QUrl& b, const QUrl& active);

struct ProblemRow {
  QUrl url;
  int index = -1;  // -1: the group's header
  bool isHeader() const { return index < 0; }
  bool operator==(const ProblemRow&) const = default;
  // "f:" and the path for a header, "d:", the path, ":" and the index for a diagnostic.
  QString id() const;
};

// The first non-empty line; a message without one shows whole. CR LF is no line break.
QString firstMessageLine(const QString& message);
// The file's folder relative to the project folder: empty in the project folder itself, the
// absolute folder outside it.
QString relativeFolder(const QUrl& root, const QUrl& file);

enum class DiagnosticLevel { clean, warning, error };
DiagnosticLevel diagnosticLevel(const QList<RunelBridge::Diagnostic>& diagnostics);
QString diagnosticStatusHelp(const QList<RunelBridge::Diagnostic>& diagnostics);

inline constexpr Rgba problemRed{1.0, 0.231, 0.188, 1.0};
inline constexpr Rgba problemYellow{1.0, 0.8, 0.0, 1.0};

class ProblemsModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    headerRole = Qt::UserRole + 1,  // bool
    severityRole,                   // int, diagnostics
    countRole,                      // int, headers
    hasErrorRole,                   // bool, headers
    folderRole,                     // QString, headers
    expandedRole,                   // bool, headers
    selectedRole,                   // bool
    urlRole,                        // QUrl
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The inputs: each regroups at once.
  void setDiagnostics(QList<RunelBridge::Diagnostic> diagnostics);
  void setActiveFile(const QUrl& url);
  void setRootURL(const QUrl& url);

  const std::vector<ProblemGroup>& groups() const { return groups_; }
  const QList<RunelBridge::Diagnostic>& diagnostics() const { return diagnostics_; }
  const std::vector<ProblemRow>& rows() const { return rows_; }
  const QSet<QUrl>& collapsed() const { return collapsed_; }
  const std::optional<ProblemRow>& selected() const { return selected_; }
  // The visible row of `row`, or -1.
  int rowOf(const ProblemRow& row) const;
  // The diagnostic a row names now, or null.
  const RunelBridge::Diagnostic* resolve(const ProblemRow& row) const;

  // The keys; each is handled, also when it does nothing.
  void moveSelection(int step);
  void activateSelection();
  void collapseSelection();
  void expandSelection();
  void toggleCollapsed(const QUrl& url);
  // Clicks on a visible row.
  void clickHeader(int row);
  void clickDiagnostic(int row);

  // The window's handler: the group's URL, the range and the kind of jump.
  std::function<void(const QUrl&, TextRange, EditorJumpKind)> onReveal;

Q_SIGNALS:
  void scrollRequested(int row);
  // The list takes the keyboard now (a header click) or after the current event (a preview).
  void focusRequested(bool later);
  void selectedChanged();

private:
  void regroup();
  void relist();
  void select(const std::optional<ProblemRow>& row);
  void reveal(const QUrl& url, int index);

  QList<RunelBridge::Diagnostic> diagnostics_;
  QUrl active_;
  QUrl root_;
  std::vector<ProblemGroup> groups_;
  QHash<QUrl, int> groupOf_;
  std::vector<ProblemRow> rows_;
  std::vector<int> headerRow_;  // per group, its visible row
  QSet<QUrl> collapsed_;
  std::optional<ProblemRow> selected_;
};
