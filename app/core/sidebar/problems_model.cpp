/*
 * Groups diagnostics by file and flattens the groups into the rows a list view shows. New
 * diagnostics or another active file go through regroup, which rebuilds the groups and their URL
 * lookup, and then relist, which rebuilds the rows inside a model reset; collapsing and expanding
 * need relist alone. The selection is held as a URL and an index, not as a row number, so it
 * outlives a reset, and rowOf and resolve translate it whenever it is used. Jumps leave through
 * onReveal, while scrolling and focus leave as signals.
 */
#include "core/sidebar/problems_model.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

using RunelBridge::Diagnostic;

namespace {

QCollator fileNameCollator() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// Long enough for any line a person reads in a sidebar; painting a megabyte is not.
constexpr qsizetype shownLineLimit = 2000;

}  // namespace

bool problemGroupPrecedes(const QUrl& a, const QUrl& b, const QUrl& active) {
  if (a == active) return true;
  if (b == active) return false;
  return fileNameCollator().compare(a.fileName(), b.fileName()) < 0;
}

std::vector<ProblemGroup> groupProblems(const QList<Diagnostic>& diagnostics, const QUrl& active) {
  std::vector<ProblemGroup> groups;
  QHash<QUrl, int> byURL;
  for (int i = 0; i < int(diagnostics.size()); ++i) {
    const Diagnostic& diagnostic = diagnostics[i];
    const QUrl& key = diagnostic.fileURL.isEmpty() ? active : diagnostic.fileURL;
    if (key.isEmpty()) continue;
    // The map holds positions, not pointers, because push_back may move the groups in memory.
    // Diagnostics for files a, b, a give the groups a with {0, 2} and b with {1}.
    auto found = byURL.constFind(key);
    if (found == byURL.constEnd()) {
      found = byURL.insert(key, int(groups.size()));
      groups.push_back(ProblemGroup{key, {}, false});
    }
    ProblemGroup& group = groups[size_t(*found)];
    group.diagnostics.push_back(i);
    group.hasError |= diagnostic.severity == Diagnostic::Severity::error;
  }
  // Compared names, not sort keys: in the C locale a sort key ignores the case setting.
  QCollator collator = fileNameCollator();
  std::vector<std::pair<QString, int>> names;
  names.reserve(groups.size());
  for (int i = 0; i < int(groups.size()); ++i) names.emplace_back(groups[size_t(i)].url.fileName(), i);
  // Stability keeps files of the same name in different folders in the order their first
  // diagnostics came.
  std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
    const QUrl& left = groups[size_t(a.second)].url;
    const QUrl& right = groups[size_t(b.second)].url;
    // The active group compared with itself must give false, since the sort requires a strict
    // order.
    if (left == active) return right != active;
    if (right == active) return false;
    return collator.compare(a.first, b.first) < 0;
  });
  std::vector<ProblemGroup> sorted;
  sorted.reserve(groups.size());
  // Each position occurs once in names, so no group is moved from twice.
  for (const auto& name : names) sorted.push_back(std::move(groups[size_t(name.second)]));
  return sorted;
}

QString ProblemRow::id() const {
  if (isHeader()) return QStringLiteral("f:") + url.path();
  return QStringLiteral("d:%1:%2").arg(url.path()).arg(index);
}

QString firstMessageLine(const QString& message) {
  // A line feed right after a carriage return is part of one CR LF character, not a split point.
  const auto isBreak = [&](qsizetype i) { return message[i] == u'\n' && (i == 0 || message[i - 1] != u'\r'); };
  // For "\n\nfirst\nrest" start stops at 2 and end at 7, which gives "first".
  qsizetype start = 0;
  while (start < message.size() && isBreak(start)) ++start;
  if (start == message.size()) return message;
  qsizetype end = start;
  while (end < message.size() && !isBreak(end)) ++end;
  return message.mid(start, end - start);
}

QString relativeFolder(const QUrl& root, const QUrl& file) {
  const QString rootPath = QDir::cleanPath(root.path());
  const QString folder = QDir::cleanPath(QFileInfo(file.path()).path());
  if (folder == rootPath) return {};
  // The closing slash makes the match end at a folder boundary: with the root "/a/proj", the
  // folder "/a/project" would otherwise be cut to "ect". The root "/" already has it.
  const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
  if (folder.startsWith(prefix)) return folder.mid(prefix.size());
  return folder;
}

DiagnosticLevel diagnosticLevel(const QList<Diagnostic>& diagnostics) {
  bool warning = false;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == Diagnostic::Severity::error) return DiagnosticLevel::error;
    // Any severity other than error counts as a warning, and the loop runs on because an error may
    // still follow.
    warning = true;
  }
  return warning ? DiagnosticLevel::warning : DiagnosticLevel::clean;
}

QString diagnosticStatusHelp(const QList<Diagnostic>& diagnostics) {
  if (diagnosticLevel(diagnostics) == DiagnosticLevel::clean) return QObject::tr("No problems");
  return QObject::tr("%1 problems — open Problems").arg(diagnostics.size());
}

// --- model ---

int ProblemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ProblemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const ProblemRow& row = rows_[size_t(index.row())];
  // The lookup always hits: rows are built from the same groups as groupOf_, so value() never
  // falls back to its default of 0.
  const ProblemGroup& group = groups_[size_t(groupOf_.value(row.url))];
  switch (role) {
    case headerRole:
      return row.isHeader();
    case selectedRole:
      // An empty selection equals no row.
      return selected_ == row;
    case urlRole:
      return row.url;
    default:
      break;
  }
  if (row.isHeader()) {
    switch (role) {
      case Qt::DisplayRole:
        return row.url.fileName();
      case countRole:
        return int(group.diagnostics.size());
      case hasErrorRole:
        return group.hasError;
      case folderRole:
        return relativeFolder(root_, row.url);
      case expandedRole:
        return !collapsed_.contains(row.url);
      default:
        return {};
    }
  }
  // Two steps lead to the diagnostic: in a group holding {0, 2}, the row with index 1 shows
  // diagnostics_[2].
  const Diagnostic& diagnostic = diagnostics_[group.diagnostics[size_t(row.index)]];
  switch (role) {
    case Qt::DisplayRole: {
      QString line = firstMessageLine(diagnostic.message);
      if (line.size() > shownLineLimit) {
        qsizetype cut = shownLineLimit;
        // If unit 1999 is the first half of a surrogate pair, the cut moves to 1999, so the pair
        // is dropped whole instead of leaving half a character.
        if (line[cut - 1].isHighSurrogate()) --cut;
        line = line.left(cut) + u'…';
      }
      return line;
    }
    case severityRole:
      return int(diagnostic.severity);
    default:
      return {};
  }
}

// Collapsed files and the selection stay as they are; pointers obtained from resolve earlier must
// not be used after this.
void ProblemsModel::setDiagnostics(QList<Diagnostic> diagnostics) {
  diagnostics_ = std::move(diagnostics);
  regroup();
}

void ProblemsModel::setActiveFile(const QUrl& url) {
  active_ = url;
  regroup();
}

void ProblemsModel::setRootURL(const QUrl& url) {
  root_ = url;
  // Neither grouping nor order depends on the root, so the folder texts are refreshed without a
  // reset. With no rows there would be no last index to name.
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {folderRole});
}

void ProblemsModel::regroup() {
  groups_ = groupProblems(diagnostics_, active_);
  groupOf_.clear();
  groupOf_.reserve(qsizetype(groups_.size()));
  // Positions are taken after sorting, and relist must come last because it reads the finished
  // groups.
  for (int i = 0; i < int(groups_.size()); ++i) groupOf_.insert(groups_[size_t(i)].url, i);
  relist();
}

void ProblemsModel::relist() {
  beginResetModel();
  rows_.clear();
  headerRow_.assign(groups_.size(), -1);
  for (size_t g = 0; g < groups_.size(); ++g) {
    const ProblemGroup& group = groups_[g];
    // Two groups of 2 and 3 diagnostics have their headers at rows 0 and 3, or at 0 and 1 when the
    // first is collapsed.
    headerRow_[g] = int(rows_.size());
    rows_.push_back(ProblemRow{group.url, -1});
    if (collapsed_.contains(group.url)) continue;
    for (int i = 0; i < int(group.diagnostics.size()); ++i) rows_.push_back(ProblemRow{group.url, i});
  }
  endResetModel();
}

int ProblemsModel::rowOf(const ProblemRow& row) const {
  const auto group = groupOf_.constFind(row.url);
  if (group == groupOf_.constEnd()) return -1;
  const int header = headerRow_[size_t(*group)];
  if (row.isHeader()) return header;
  // Diagnostics of a collapsed group have no row, nor does an index that a shorter new list no
  // longer reaches.
  if (collapsed_.contains(row.url) || row.index >= int(groups_[size_t(*group)].diagnostics.size())) return -1;
  return header + 1 + row.index;
}

// Unlike rowOf, this also finds a diagnostic whose group is collapsed. The pointer goes into
// diagnostics_ and lasts only until that list is replaced.
const Diagnostic* ProblemsModel::resolve(const ProblemRow& row) const {
  const auto group = groupOf_.constFind(row.url);
  if (row.isHeader() || group == groupOf_.constEnd()) return nullptr;
  const std::vector<int>& members = groups_[size_t(*group)].diagnostics;
  if (row.index >= int(members.size())) return nullptr;
  return &diagnostics_[members[size_t(row.index)]];
}

void ProblemsModel::select(const std::optional<ProblemRow>& row) {
  if (row == selected_) return;
  // The new selection is stored before any signal, so a view that reads selectedRole in response
  // sees the new state for both the old and the new row.
  const std::optional<ProblemRow> before = std::exchange(selected_, row);
  for (const std::optional<ProblemRow>& changed : {before, row}) {
    if (!changed) continue;
    if (const int at = rowOf(*changed); at >= 0) Q_EMIT dataChanged(index(at), index(at), {selectedRole});
  }
  Q_EMIT selectedChanged();
}

void ProblemsModel::reveal(const QUrl& url, int index) {
  const ProblemRow row{url, index};
  if (const Diagnostic* diagnostic = resolve(row); diagnostic && onReveal)
    onReveal(url, diagnostic->range, EditorJumpKind::preview);
  // Focus is requested even when the row named no diagnostic or no handler is set.
  Q_EMIT focusRequested(true);
}

void ProblemsModel::moveSelection(int step) {
  if (rows_.empty()) return;
  const int at = selected_ ? rowOf(*selected_) : -1;
  const int last = int(rows_.size()) - 1;
  // Without a visible selection, a step down starts at the first row and a step up at the last.
  // Otherwise the move stops at the ends: from row 3 of 5, a step of 3 gives 4.
  const int target = at < 0 ? (step < 0 ? last : 0) : std::clamp(at + step, 0, last);
  // A copy, because the signals and the handler below run outside code that may rebuild rows_.
  const ProblemRow row = rows_[size_t(target)];
  select(row);
  Q_EMIT scrollRequested(target);
  if (!row.isHeader() && resolve(row)) reveal(row.url, row.index);
}

void ProblemsModel::activateSelection() {
  if (!selected_) return;
  const ProblemRow row = *selected_;
  if (row.isHeader()) {
    toggleCollapsed(row.url);
    return;
  }
  if (const Diagnostic* diagnostic = resolve(row); diagnostic && onReveal)
    onReveal(row.url, diagnostic->range, EditorJumpKind::open);
}

void ProblemsModel::collapseSelection() {
  if (!selected_) return;
  // From a diagnostic the first call only moves to its header; a second call then collapses the
  // group.
  if (!selected_->isHeader()) {
    select(ProblemRow{selected_->url, -1});
    if (const int at = rowOf(*selected_); at >= 0) Q_EMIT scrollRequested(at);
    return;
  }
  if (collapsed_.contains(selected_->url)) return;
  collapsed_.insert(selected_->url);
  relist();
}

void ProblemsModel::expandSelection() {
  if (!selected_ || !selected_->isHeader()) return;
  if (collapsed_.remove(selected_->url)) relist();
}

void ProblemsModel::toggleCollapsed(const QUrl& url) {
  // remove() reports whether the URL was there, so one call both tests and expands. URLs stay in
  // the set when their group disappears, so a file whose problems return is still collapsed.
  if (!collapsed_.remove(url)) collapsed_.insert(url);
  relist();
}

void ProblemsModel::clickHeader(int row) {
  if (row < 0 || row >= int(rows_.size()) || !rows_[size_t(row)].isHeader()) return;
  // Copied because toggleCollapsed ends in relist, which clears rows_ and would leave a reference
  // dangling.
  const QUrl url = rows_[size_t(row)].url;
  select(ProblemRow{url, -1});
  Q_EMIT focusRequested(false);
  toggleCollapsed(url);
}

void ProblemsModel::clickDiagnostic(int row) {
  if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].isHeader()) return;
  const ProblemRow picked = rows_[size_t(row)];
  select(picked);
  reveal(picked.url, picked.index);
}
