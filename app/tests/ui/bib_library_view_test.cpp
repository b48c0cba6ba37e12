// The bibliography pane's widgets over a real workspace: the holder's one view moved between hosts,
// the record list with its states, delete confirmation and paste sheet, the record detail's
// commits, a whole window editing a title into the file, and a screenshot of a two-record pane.
#include <QApplication>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "activate_window.h"
#include "core/bibliography/bib_library.h"
#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_type_colors.h"
#include "core/preview/media/viewer_cache_log.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "no_panels.h"
#include "open_project.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/bibliography/bib_library_view.h"
#include "ui/bibliography/bib_pane_host.h"
#include "ui/bibliography/bib_paste_sheet.h"
#include "ui/bibliography/bib_record_detail.h"
#include "ui/bibliography/bib_record_list.h"
#include "ui/sidebar/sidebar_style.h"

namespace bib_library_view_test {

// Panels that record the delete question and give a set answer.
struct AskingPanels : NoPanels {
  struct Question {
    QString title, button, message;
  };
  QList<Question> asked;
  bool answer = false;
  bool confirmDeleteRecords(QWidget*, const QString& title, const QString& button, const QString& message) override {
    asked.append({title, button, message});
    return answer;
  }
};

// A workspace over a temporary folder; its .bib files are shown through hosts.
struct Pane {
  QTemporaryDir dir;
  AskingPanels panels;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<QWidget> window;
  BibPaneHost* host = nullptr;

  QUrl write(const QString& name, const QByteArray& bytes) const {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return QUrl::fromLocalFile(dir.filePath(name));
  }
  explicit Pane(const QByteArray& refs = "@article{alpha2020, author = {Doe, Jane}, title = {Alpha}, year = 2020}\n\n"
                                         "@book{beta, title = {Beta}}\n") {
    write(QStringLiteral("refs.bib"), refs);
    write(QStringLiteral("main.rnl"), "= Main\n");
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    window = std::make_unique<QWidget>();
    window->resize(900, 600);
    new QVBoxLayout(window.get());
  }
  QUrl url(const char* name) const { return QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(name))); }
  // Selects the file and puts a host for it in the window (or points the existing one at it).
  BibLibraryView* show(const char* name) {
    workspace->selectFile(url(name));
    if (host) {
      host->setURL(url(name));
    } else {
      host = new BibPaneHost(*workspace, url(name), panels);
      window->layout()->addWidget(host);
    }
    window->show();
    return host->view();
  }
  // A source file in between: the host goes, as the window drops it.
  void leave() {
    workspace->selectFile(url("main.rnl"));
    delete host;
    host = nullptr;
  }
  BibPaneModel& model() const { return *host->view()->model(); }
  BibLibraryView& view() const { return *host->view(); }
  BibRecordDetail& detail() const { return *view().detail(); }
  QString text() const { return workspace->document.text(); }
  BibRecord record(const QString& key) const {
    for (const BibRecord& r : model().records())
      if (r.key == key) return r;
    return {};
  }
  void select(const QStringList& keys) {
    QSet<QString> ids;
    for (const BibRecord& r : model().records())
      if (keys.contains(r.key)) ids.insert(r.id());
    model().setSelectedIDs(ids);
  }
  QStringList selectedKeys() const {
    QStringList keys;
    for (const BibRecord& r : model().selectedRecords()) keys << r.key;
    return keys;
  }
  void pressDelete() {
    view().list()->setFocus();
    QTest::keyClick(view().list(), Qt::Key_Delete);
  }
};

QStringList actionTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

QAction* action(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct LogLines {
  QStringList lines;
  LogLines() {
    setViewerCacheLogSink([this](const QString& line) {
      if (line.contains(QStringLiteral("bib pane"))) lines << line;
    });
  }
  ~LogLines() { setViewerCacheLogSink(nullptr); }
};

class BibLibraryViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theHolderMakesOneViewAndMovesItBetweenHosts() {
    Pane p;
    p.write(QStringLiteral("b.bib"), "@misc{b1,}\n@misc{b2,}\n");
    LogLines log;
    BibLibraryView* view = p.show("refs.bib");
    QCOMPARE(log.lines, QStringList{"📦 bib pane created for 'refs.bib'"});
    BibPaneHolder& holder = p.workspace->viewerCache.bib;
    QCOMPARE(holder.modelCount(), 1);
    QVERIFY(holder.isWarm(p.url("refs.bib")));
    QVERIFY(!holder.isWarm(p.url("b.bib")));
    BibPaneModel* refs = view->model();

    // Away to a source file and back: the same view and model under a new host.
    p.leave();
    QVERIFY(view->parentWidget() == nullptr);
    log.lines.clear();
    QCOMPARE(p.show("refs.bib"), view);
    QCOMPARE(log.lines, QStringList{"📦 bib pane re-parented (url 'refs.bib' → 'refs.bib')"});
    QCOMPARE(view->model(), refs);
    QCOMPARE(holder.modelCount(), 1);

    // A, B, A with the host on screen: nothing logged, two models, one view; A keeps its state.
    refs->setSearch(QStringLiteral("beta"));
    p.select({"beta"});
    log.lines.clear();
    p.show("b.bib");
    QCOMPARE(view->model()->url(), p.url("b.bib"));
    QCOMPARE(view->list()->rows().rowCount(), 2);
    p.show("refs.bib");
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(holder.modelCount(), 2);
    QCOMPARE(p.host->view(), view);
    QCOMPARE(view->model(), refs);
    QCOMPARE(refs->search(), QStringLiteral("beta"));
    QCOMPARE(p.selectedKeys(), QStringList{"beta"});
    QCOMPARE(view->searchField()->text(), QStringLiteral("beta"));

    // A, a source file, B: the line names both.
    p.leave();
    log.lines.clear();
    p.show("b.bib");
    QCOMPARE(log.lines, QStringList{"📦 bib pane re-parented (url 'refs.bib' → 'b.bib')"});
  }

  void theListShowsItsStates() {
    {
      Pane p("% no entries\n");
      BibLibraryView* view = p.show("refs.bib");
      QCOMPARE(view->findChild<QStackedWidget*>()->currentWidget(), view->emptyState());
      QVERIFY(view->emptyState()->isVisible());
      QVERIFY(!view->splitter()->isVisible());
      QStringList texts;
      for (QLabel* label : view->emptyState()->findChildren<QLabel*>()) texts << label->text();
      QVERIFY(texts.contains("No Entries"));
      QVERIFY(texts.contains("Add your first record with the + button."));
    }
    Pane p("@misc{plain,}\n\n@misc{dated, year = 1999}\n\n@article{full, author = {Roe, R.}, title = {T}, year = 2001}\n");
    BibLibraryView* view = p.show("refs.bib");
    QVERIFY(view->splitter()->isVisible());
    QCOMPARE(view->splitter()->sizes().front(), 300);
    QCOMPARE(view->list()->minimumWidth(), 170);
    QCOMPARE(view->list()->maximumWidth(), 460);
    QVERIFY(view->detail()->parentWidget()->minimumWidth() >= 280);
    // Untitled; a record with neither authors nor a year has two lines, with a year only three.
    QCOMPARE(BibRecordDelegate::lines(p.record("plain")), QStringList({"plain misc", "Untitled"}));
    QCOMPARE(BibRecordDelegate::lines(p.record("dated")), QStringList({"dated misc", "Untitled", "1999"}));
    QCOMPARE(BibRecordDelegate::lines(p.record("full")), QStringList({"full article", "T", "Roe  ·  2001"}));
    const QModelIndex first = view->list()->rows().index(0);
    QVERIFY(view->list()->sizeHintForIndex(first).height() < view->list()->sizeHintForIndex(first.siblingAtRow(2)).height());

    // A search that matches nothing: the list, empty; the clear button empties it and goes.
    view->searchField()->setFocus();
    QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));
    QCOMPARE(p.model().search(), QStringLiteral("zzz"));
    QVERIFY(view->splitter()->isVisible());
    QCOMPARE(view->list()->rows().rowCount(), 0);
    QVERIFY(view->clearSearchButton()->isVisible());
    view->clearSearchButton()->click();
    QCOMPARE(p.model().search(), QString());
    QVERIFY(!view->clearSearchButton()->isVisible());
    QCOMPARE(view->list()->rows().rowCount(), 3);

    // Clicking rows sets the model's selection, with the time stamp.
    BibPaneModel::selectionClickTime = 0;
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, view->list()->visualRect(first.siblingAtRow(1)).center());
    QCOMPARE(p.selectedKeys(), QStringList{"dated"});
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->list()->visualRect(first.siblingAtRow(2)).center());
    QCOMPARE(p.selectedKeys(), QStringList({"dated", "full"}));
    QVERIFY(view->multipleSelectionState()->isVisible());
    QCOMPARE(view->multipleSelectionLabel()->text(), QStringLiteral("2 entries selected"));
    QCOMPARE(view->multipleDeleteButton()->text(), QStringLiteral("Delete 2 Records"));
    // Several selected ids of which none exists any more: "Select an entry".
    p.model().setSelectedIDs({QStringLiteral("gone@1")});
    QVERIFY(view->noSelectionState()->isVisible());
  }

  void deletingAsksFirst() {
    Pane p("@misc{k1,}\n@misc{k2,}\n@misc{k3,}\n@misc{k4,}\n");
    BibLibraryView* view = p.show("refs.bib");
    QVERIFY(vorel_test::activate(p.window.get()));
    const QString before = p.text();
    p.select({"k2"});
    p.pressDelete();
    QCOMPARE(p.panels.asked.size(), 1);
    QCOMPARE(p.panels.asked[0].title, QStringLiteral("Delete “k2”?"));
    QCOMPARE(p.panels.asked[0].button, QStringLiteral("Delete Record"));
    QCOMPARE(p.panels.asked[0].message, QStringLiteral("The entry is removed from the .bib file."));
    QCOMPARE(p.text(), before);  // dismissed
    QVERIFY(view->pendingDelete().isEmpty());
    p.select({"k1", "k2", "k4"});
    p.pressDelete();
    QCOMPARE(p.panels.asked.size(), 2);
    QCOMPARE(p.panels.asked[1].title, QStringLiteral("Delete 3 entries?"));
    QCOMPARE(p.panels.asked[1].button, QStringLiteral("Delete 3 Records"));
    QCOMPARE(p.panels.asked[1].message, QStringLiteral("The entries are removed from the .bib file."));
    QCOMPARE(p.text(), before);
    // Nothing selected: no question.
    p.model().setSelectedIDs({});
    p.pressDelete();
    QCOMPARE(p.panels.asked.size(), 2);
    // Confirmed from the context menu of a row: that record goes.
    p.panels.answer = true;
    QMenu* menu = view->list()->contextMenuFor({p.record("k3").id()}, view);
    QCOMPARE(actionTexts(menu), QStringList{"Delete “k3”"});
    menu->actions().front()->trigger();
    delete menu;
    QCOMPARE(p.text(), QStringLiteral("@misc{k1,}\n@misc{k2,}\n@misc{k4,}\n"));
    // And from the detail's delete button.
    p.select({"k4"});
    p.detail().deleteButton()->click();
    QCOMPARE(p.panels.asked.back().title, QStringLiteral("Delete “k4”?"));
    QCOMPARE(p.text(), QStringLiteral("@misc{k1,}\n@misc{k2,}\n"));
    // A right click on empty space offers pasting only.
    menu = view->list()->contextMenuFor({}, view);
    QCOMPARE(actionTexts(menu), QStringList{"Paste Raw BibTeX…"});
    delete menu;
    menu = view->list()->contextMenuFor({p.record("k1").id(), p.record("k2").id()}, view);
    QCOMPARE(actionTexts(menu), QStringList{"Delete 2 Entries"});
    delete menu;
  }

  void thePasteSheet() {
    Pane p("@misc{a,}\n");
    BibLibraryView* view = p.show("refs.bib");
    QCOMPARE(actionTexts(view->addButton()->menu()).size(), 16);
    QCOMPARE(actionTexts(view->addButton()->menu()).front(), QStringLiteral("@article"));
    action(view->addButton()->menu(), QStringLiteral("Paste Raw BibTeX…"))->trigger();
    BibPasteSheet* sheet = view->pasteSheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->width(), 520);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Add Raw BibTeX"));
    QVERIFY(!sheet->addButton()->isEnabled());
    sheet->editor()->setPlainText(QStringLiteral("  \n\t \n"));
    QVERIFY(!sheet->addButton()->isEnabled());
    // Nothing found: the model's message in red, the text kept.
    sheet->editor()->setPlainText(QStringLiteral("no entries here"));
    QVERIFY(sheet->addButton()->isEnabled());
    sheet->addButton()->click();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->errorLabel()->text(), QStringLiteral("No valid BibTeX entries found in the pasted text."));
    QVERIFY(sheet->errorLabel()->isVisible());
    QCOMPARE(sheet->errorLabel()->palette().color(QPalette::WindowText), SidebarStyle::color(NamedColor::systemRed));
    QCOMPARE(sheet->editor()->toPlainText(), QStringLiteral("no entries here"));
    // Trimmed on the way: the file gets the entry without the blanks.
    sheet->editor()->setPlainText(QStringLiteral("\n  @book{b, title = {B}}  \n\n"));
    sheet->addButton()->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(p.text(), QStringLiteral("@misc{a,}\n\n@book{b, title = {B}}\n"));
    QCOMPARE(p.selectedKeys(), QStringList{"b"});
    // Opened again: empty, no message; Escape cancels.
    view->openPasteSheet();
    QVERIFY(sheet->editor()->toPlainText().isEmpty());
    QVERIFY(!sheet->errorLabel()->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!sheet->isVisible());
  }

  void theDetailPicksTypesAndWarnsOfDuplicateKeys() {
    Pane p("@patent{pat, title = {P}}\n\n@article{alpha2020, title = {A}}\n\n@article{other, Volume = 3}\n");
    p.show("refs.bib");
    QVERIFY(vorel_test::activate(p.window.get()));
    BibRecordDetail& detail = p.detail();
    QCOMPARE(detail.typeItems().size(), 16);
    QCOMPARE(detail.typeItems().back(), QStringLiteral("@patent"));
    QCOMPARE(detail.typePicker()->currentText(), QStringLiteral("@patent"));
    // Choosing article commits it and drops the extra item.
    detail.typePicker()->setFocus();
    QTest::keyClick(detail.typePicker(), Qt::Key_Home);
    QVERIFY(p.text().startsWith(QStringLiteral("@article{pat,\n  title = {P},\n}")));
    QTRY_COMPARE(detail.typeItems().size(), 15);
    QCOMPARE(detail.typePicker()->currentText(), QStringLiteral("@article"));

    // Another record has alpha2020: the warning follows the keys typed.
    QLineEdit* key = detail.keyField();
    key->setFocus();
    key->selectAll();
    QTest::keyClicks(key, QStringLiteral("alpha2020"));
    QVERIFY(detail.duplicateLabel()->isVisible());
    QCOMPARE(detail.duplicateLabel()->toolTip(), QStringLiteral("Another entry uses this citation key"));
    QTest::keyClick(key, Qt::Key_Space);
    QVERIFY(!detail.duplicateLabel()->isVisible());
    // Return writes the trimmed key and selects the first record with it: this one, now first.
    QTest::keyClick(key, Qt::Key_Return);
    QVERIFY(p.text().startsWith(QStringLiteral("@article{alpha2020,\n")));
    QCOMPARE(p.model().selectedRecord()->range.location, 0);

    // An article with a field Volume is not offered volume.
    p.select({"other"});
    QTRY_COMPARE(p.model().draftKey(), QStringLiteral("other"));
    const QStringList offered = actionTexts(detail.addFieldMenu());
    QVERIFY(!offered.contains(QStringLiteral("volume")));
    QVERIFY(offered.contains(QStringLiteral("number")));
    QVERIFY(offered.contains(QStringLiteral("doi")));
    QCOMPARE(offered.back(), QStringLiteral("Custom Field…"));

    // A later record given an earlier one's key: the selection moves to the earlier record, and
    // the detail loads its draft on the next turn.
    key->setFocus();
    key->selectAll();
    QTest::keyClicks(key, QStringLiteral("alpha2020"));
    const QString editedID = p.model().draftRecordID().value_or(QString());
    QTest::keyClick(key, Qt::Key_Return);
    QCOMPARE(p.model().selectedRecord()->range.location, 0);
    QCOMPARE(p.model().draftRecordID(), editedID);
    QTRY_COMPARE(p.model().draftRecordID(), p.model().selectedRecord()->id());
    QCOMPARE(detail.record()->id(), p.model().selectedRecord()->id());
    QCOMPARE(detail.typePicker()->currentText(), QStringLiteral("@article"));
    QCOMPARE(p.model().draftFields().front().name, QStringLiteral("title"));
  }

  void theDetailAddsAndRemovesFields() {
    Pane p("@misc{m, note = {x}}\n");
    p.show("refs.bib");
    QVERIFY(vorel_test::activate(p.window.get()));
    BibRecordDetail& detail = p.detail();
    // The prompt: a name between blanks is trimmed and lower-cased; an existing name adds another.
    for (const char* name : {" Volume\t", "note"}) {
      action(detail.addFieldMenu(), QStringLiteral("Custom Field…"))->trigger();
      QVERIFY(detail.customFieldPrompt()->isVisible());
      QCOMPARE(detail.customFieldPrompt()->windowTitle(), QStringLiteral("Add Custom Field"));
      detail.customFieldNameField()->setText(QString::fromUtf8(name));
      detail.customFieldPrompt()->accept();
    }
    QStringList names;
    for (const BibField& field : p.model().draftFields()) names << field.name;
    QCOMPARE(names, QStringList({"note", "volume", "note"}));
    // Each new field took the focus, which committed the draft: both reached the file as "{}".
    QTRY_COMPARE(p.text(), QStringLiteral("@misc{m,\n  note   = {x},\n  volume = {},\n  note   = {},\n}\n"));
    QCOMPARE(detail.focusedField(), p.model().draftFields().back().id);
    QVERIFY(detail.valueEditor(*detail.focusedField())->hasFocus());

    // From the menu, the same.
    action(detail.addFieldMenu(), QStringLiteral("doi"))->trigger();
    QTRY_VERIFY(p.text().contains(QStringLiteral("  doi    = {},\n")));

    // Removing a field while the key is empty commits nothing.
    const QString before = p.text();
    detail.keyField()->setFocus();
    detail.keyField()->clear();
    p.model().setDraftKey(QString());
    const QUuid volume = p.model().draftFields()[1].id;
    detail.removeButton(volume)->click();
    QCOMPARE(p.model().draftFields().size(), 3);
    QCOMPARE(p.text(), before);
  }

  void theDetailEditorsAndHover() {
    QByteArray refs = "@misc{m, abstract = {two\nlines}, note = {short}}\n";
    Pane p(refs);
    p.show("refs.bib");
    QVERIFY(vorel_test::activate(p.window.get()));
    BibRecordDetail& detail = p.detail();
    const QList<BibField> fields = p.model().draftFields();
    QCOMPARE(fields.size(), 2);
    QWidget* longEditor = detail.valueEditor(fields[0].id);
    QVERIFY(!qobject_cast<BibGrowingField*>(longEditor));
    QCOMPARE(longEditor->height(), 140);
    auto* growing = qobject_cast<BibGrowingField*>(detail.valueEditor(fields[1].id));
    QVERIFY(growing);
    const int oneLine = growing->sizeHint().height();
    growing->setFocus();
    // (Taking the focus commits the draft; keystrokes then change nothing in the file.)
    QTRY_VERIFY(growing->hasFocus());
    const QString focused = p.text();
    growing->moveCursor(QTextCursor::End);
    QTest::keyClicks(growing, QString(170, QLatin1Char('w')));
    // Past 160 characters it stays the growing field, taller now, and the file is untouched.
    QCOMPARE(detail.valueEditor(fields[1].id), growing);
    QVERIFY(growing->sizeHint().height() > oneLine);
    QCOMPARE(p.text(), focused);
    // Return commits.
    QTest::keyClick(growing, Qt::Key_Return);
    QVERIFY2(p.text().contains(QStringLiteral("  note     = {short") + QString(170, QLatin1Char('w')) + QStringLiteral("},\n")), qPrintable(p.text()));

    // Hover: B's enter before A's leave keeps B, and either order ends on B.
    detail.hoverChanged(true, fields[0].id);
    QCOMPARE(detail.removeButton(fields[0].id)->graphicsEffect()->property("opacity").toDouble(), 1.0);
    QCOMPARE(detail.removeButton(fields[1].id)->graphicsEffect()->property("opacity").toDouble(), 0.0);
    detail.hoverChanged(true, fields[1].id);
    detail.hoverChanged(false, fields[0].id);
    QCOMPARE(detail.hoveredField(), fields[1].id);
    detail.hoverChanged(false, fields[1].id);
    detail.hoverChanged(true, fields[0].id);
    detail.hoverChanged(false, fields[0].id);
    detail.hoverChanged(true, fields[1].id);
    QCOMPARE(detail.hoveredField(), fields[1].id);
  }

  void aVanishedRecordShowsNoDetailAndCommitsNothing() {
    Pane p("@misc{a, note = {x}}\n");
    BibLibraryView* view = p.show("refs.bib");
    QVERIFY(vorel_test::activate(p.window.get()));
    const QUuid note = p.model().draftFields().front().id;
    p.detail().valueEditor(note)->setFocus();
    QTest::keyClicks(p.detail().valueEditor(note), QStringLiteral("yz"));
    // An outside edit takes the entry away while its editor has the focus.
    p.workspace->document.setText(QStringLiteral("% emptied\n"));
    p.model().reparse();
    QVERIFY(view->emptyState()->isVisible());
    QCOMPARE(p.text(), QStringLiteral("% emptied\n"));
    QVERIFY(!p.detail().record());
  }

  void editingATitleInAWindowSavesItAndUndoes() {
    vorel_test::OpenProject p;
    const QByteArray refs = "% my library\n@article{a,\n  title = {Old},\n  year  = 2020,\n}\n\n@misc{b, note = {keep}}\n";
    p.write(QStringLiteral("refs.bib"), refs);
    p.write(QStringLiteral("main.rnl"), "= Main\n");
    QVERIFY(p.open(true));
    Workspace& workspace = p.view().workspace();
    workspace.selectFile(p.url(QStringLiteral("refs.bib")));
    QTRY_VERIFY(p.view().bibPaneHost());
    BibLibraryView* view = p.view().bibPaneHost()->view();
    QTRY_VERIFY(view->isVisible());
    BibRecordDetail& detail = *view->detail();
    QTRY_VERIFY(detail.record() && detail.record()->key == QStringLiteral("a"));
    auto* title = qobject_cast<QPlainTextEdit*>(detail.valueEditor(p.view().workspace().viewerCache.bib
                                                                       .existingModel(p.url(QStringLiteral("refs.bib")))
                                                                       ->draftFields()
                                                                       .front()
                                                                       .id));
    QVERIFY(title);
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("New"));
    // Leaving the field commits; the workspace saves 1.5 s later.
    detail.keyField()->setFocus();
    QTRY_VERIFY(workspace.document.text().contains(QStringLiteral("{New}")));
    const QByteArray edited = "% my library\n@article{a,\n  title = {New},\n  year  = 2020,\n}\n\n@misc{b, note = {keep}}\n";
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(p.dir.filePath(QStringLiteral("refs.bib"))), edited, 2500);
    // Ctrl+Z in the pane's window undoes the write.
    std::shared_ptr<OpenDocument> document = workspace.store.activeDocument;
    QVERIFY(document);
    view->list()->setFocus();
    QTRY_VERIFY(view->list()->hasFocus());
    QTest::keyClick(view->list(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(document->nativeText(), QString::fromUtf8(refs));
    QCOMPARE(workspace.document.text(), QString::fromUtf8(refs));
    QCOMPARE(view->model()->records().front().fields.front().value, QStringLiteral("Old"));
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(p.dir.filePath(QStringLiteral("refs.bib"))), refs, 2500);
  }

  void aTwoRecordPaneLooksRight() {
    Pane p;
    BibLibraryView* view = p.show("refs.bib");
    p.window->resize(760, 420);
    QVERIFY(vorel_test::activate(p.window.get()));
    view->list()->setFocus();
    QTRY_VERIFY(view->list()->hasFocus());
    QTest::qWait(50);
    const QImage shot = p.window->grab().toImage();
    // Kept for a look where the caller asks for it.
    if (const QByteArray where = qgetenv("VOREL_BIB_SCREENSHOT"); !where.isEmpty()) shot.save(QString::fromLocal8Bit(where));
    // The selected first row: the accent fill behind it.
    const QRect row = view->list()->visualRect(view->list()->rows().index(0));
    const QPoint inRow = view->list()->viewport()->mapTo(p.window.get(), QPoint(row.right() - 30, row.center().y()));
    const QColor accent = SidebarStyle::color(NamedColor::controlAccent);
    QCOMPARE(shot.pixelColor(inRow * shot.devicePixelRatio()).name(), accent.name());
    // The article badge: pale capsule, blue ink somewhere on it.
    const QColor fill = SidebarStyle::color(bibBadgeFill(QStringLiteral("article"), false));
    const QColor blue = SidebarStyle::color(NamedColor::systemBlue);
    bool sawFill = false, sawInk = false;
    const QPoint origin = view->list()->viewport()->mapTo(p.window.get(), row.topLeft());
    for (int y = origin.y(); y < origin.y() + 20; ++y)
      for (int x = origin.x(); x < origin.x() + 200; ++x) {
        const QColor c = shot.pixelColor(x, y);
        sawFill = sawFill || c.name() == fill.name();
        sawInk = sawInk || (std::abs(c.red() - blue.red()) < 40 && std::abs(c.green() - blue.green()) < 40 &&
                            std::abs(c.blue() - blue.blue()) < 40);
      }
    QVERIFY(sawFill);
    QVERIFY(sawInk);
    // The key field shows the selected record's key.
    QCOMPARE(p.detail().keyField()->text(), QStringLiteral("alpha2020"));
  }
};

}  // namespace bib_library_view_test

VOREL_WIDGET_TEST(bib_library_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  bib_library_view_test::BibLibraryViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "bib_library_view_test.moc"
