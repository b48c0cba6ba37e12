/*
 * Drives the bibliography pane's model through a real workspace with fake timers. Text enters
 * through the open document, and the model turns it into records once the reparse delay has
 * passed. Edits made by the model go the other way: they rewrite the document's text, move the
 * selection and reach the disk by autosave. The tests therefore compare four things: the text, the
 * records, the selected keys and the undo count.
 */
#include "core/bibliography/bib_pane_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "core/bibliography/bib_library.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace bib_pane_model_test {

// A workspace over a temporary folder whose refs.bib is selected, and the pane's model of it.
struct Pane : vorel_test::TempFolder {
  // The order of these members matters on destruction: the model goes first, then the workspace it
  // was built on, then the timers.
  vorel_test::FakeTimers timers;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<BibPaneModel> model;
  QUrl bib;

  // The files must exist before the workspace opens the folder, and the file is selected before
  // the model is built, so that the open document is the model's own. main.rnl gives tests a
  // second file to switch to. The returned reference lives as long as the Pane; each test calls
  // this once.
  BibPaneModel& open(const QByteArray& text, const QString& name = QStringLiteral("refs.bib")) {
    bib = write(name, text);
    write(QStringLiteral("main.rnl"), "= Main\n");
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    workspace->selectFile(bib);
    model = std::make_unique<BibPaneModel>(bib, *workspace);
    return *model;
  }
  QString text() const { return workspace->document.text(); }
  // Advances by exactly the delay, so the reparse has run on return, provided the model's file is
  // the selected one.
  void type(const QString& text) {
    workspace->document.setText(text);
    timers.advance(BibPaneModel::reparseDelayMs);
  }
  // Returns a copy of the first record with the key, so of two duplicates the earlier one wins. A
  // missing key records a failure but does not stop the test, which goes on with a blank record.
  BibRecord record(const QString& key) const {
    for (const BibRecord& r : model->records())
      if (r.key == key) return r;
    ADD_FAILURE() << "no record " << key.toStdString();
    return {};
  }
  QStringList keys(const QList<BibRecord>& records) const {
    QStringList list;
    for (const BibRecord& r : records) list << r.key;
    return list;
  }
  QStringList selectedKeys() const { return keys(model->selectedRecords()); }
  // Looks the record up by key each time, because an ID taken before a reparse may no longer
  // exist.
  void choose(const QString& key) {
    const BibRecord r = record(key);
    model->setSelectedIDs({r.id()});
    model->select(r);
  }
};

TEST(BibPaneModel, AFileWithoutEntries) {
  Pane pane;
  BibPaneModel& model = pane.open("% nothing here\n@string{s = {x}}\n");
  // Neither a comment nor a @string definition counts as a record.
  EXPECT_TRUE(model.records().isEmpty());
  EXPECT_TRUE(model.selectedIDs().isEmpty());
  EXPECT_EQ(model.draftType(), QStringLiteral("misc"));
  EXPECT_TRUE(model.filteredRecords().isEmpty());
}

TEST(BibPaneModel, ASettledReparseKeepsTheSelectionByKey) {
  Pane pane;
  BibPaneModel& model = pane.open("@misc{a, title = {A}}\n\n@misc{b, title = {B}}\n");
  // Nothing was chosen yet: opening a file selects its first record.
  EXPECT_EQ(pane.selectedKeys(), QStringList{"a"});
  pane.choose(QStringLiteral("b"));
  const QString oldID = pane.record(QStringLiteral("b")).id();

  // The new first line pushes both entries down without changing them, which is enough to give b a
  // new ID. The selection can thus survive only by its key.
  pane.workspace->document.setText(QStringLiteral("% top\n") + pane.text());
  // One millisecond short of the delay, the records must still be the old ones.
  pane.timers.advance(BibPaneModel::reparseDelayMs - 1);
  EXPECT_EQ(pane.record(QStringLiteral("b")).id(), oldID);
  pane.timers.advance(1);
  EXPECT_NE(pane.record(QStringLiteral("b")).id(), oldID);
  EXPECT_EQ(model.selectedIDs(), QSet<QString>{pane.record(QStringLiteral("b")).id()});
  // The draft still names the old ID: a reparse moves the selection but does not reload what the
  // user is editing.
  EXPECT_EQ(model.draftRecordID(), oldID);

  // Two entries of one key: selecting one selects both after the next reparse.
  pane.type(pane.text() + QStringLiteral("\n@misc{b, note = {again}}\n"));
  EXPECT_EQ(pane.selectedKeys(), QStringList({"b", "b"}));

  // While another file is selected, edits are not parsed here.
  const QList<BibRecord> before = model.records();
  pane.workspace->selectFile(pane.url(QStringLiteral("main.rnl")));
  // This BibTeX goes into main.rnl, which is now the open document, so the model must not take it
  // for its own.
  pane.type(QStringLiteral("@misc{z,}"));
  EXPECT_EQ(model.records(), before);
}

TEST(BibPaneModel, SearchMatchesKeyTitleAuthorsYearAndType) {
  Pane pane;
  BibPaneModel& model = pane.open(
      "@article{doe84, title = {Alpha}}\n@book{x1, author = {Jane Doe}}\n@inbook{x2, year = 2020}\n"
      "@misc{x3, title = {The {B}ook of \\'{E}t\\'{e}}}\n");
  struct Case {
    const char* search;
    QStringList keys;
  } cases[] = {{"  DOE\t", {"doe84", "x1"}}, {"2020", {"x2"}}, {"book", {"x1", "x2", "x3"}}, {"été", {"x3"}}, {"", {"doe84", "x1", "x2", "x3"}}};
  for (const Case& c : cases) {
    model.setSearch(QString::fromUtf8(c.search));
    EXPECT_EQ(pane.keys(model.filteredRecords()), c.keys) << c.search;
  }
}

TEST(BibPaneModel, CommitRewritesOnlyItsEntry) {
  Pane pane;
  // The form the model writes: one field to a line, names padded to the longest, a comma after
  // each. An entry already in this form has nothing to rewrite.
  const QByteArray canonical = "@article{a,\n  title = {A},\n  year  = 2020,\n}";
  BibPaneModel& model = pane.open("% head\n" + canonical + "\n\n@misc{b,   note={x}}\n% tail\n");
  std::shared_ptr<OpenDocument> document = pane.workspace->store.activeDocument;
  ASSERT_TRUE(document);
  const qsizetype steps = document->undoManager().undoCount();

  const BibRecord a = pane.record(QStringLiteral("a"));
  model.commit(a, a.entryType, a.key, a.fields);
  // The new text equals the old, so no undo step is added.
  EXPECT_EQ(document->undoManager().undoCount(), steps);
  model.commitDraft(a, false);  // the draft is still the record's own
  EXPECT_EQ(document->undoManager().undoCount(), steps);

  const BibRecord b = pane.record(QStringLiteral("b"));
  // The fields are unchanged, but the entry is not in the written form, so it is reformatted as
  // one undo step. The comment lines and entry a around it keep their text.
  model.commit(b, b.entryType, b.key, b.fields);
  EXPECT_EQ(pane.text().toStdString(), ("% head\n" + canonical + "\n\n@misc{b,\n  note = {x},\n}\n% tail\n").toStdString());
  EXPECT_EQ(document->undoManager().undoCount(), steps + 1);
  EXPECT_EQ(pane.selectedKeys(), QStringList{"b"});

  // Saved 1.5 s after the write, not before.
  EXPECT_NE(pane.read(QStringLiteral("refs.bib")).toStdString(), pane.text().toStdString());
  pane.timers.advance(Workspace::autosaveDelayMs - 1);
  EXPECT_NE(pane.read(QStringLiteral("refs.bib")).toStdString(), pane.text().toStdString());
  pane.timers.advance(1);
  EXPECT_EQ(pane.read(QStringLiteral("refs.bib")).toStdString(), pane.text().toStdString());

  // A key that an earlier entry uses selects that entry.
  pane.choose(QStringLiteral("b"));
  // Blanks around a typed key are dropped, so this becomes a, which the first entry already uses.
  // The commit is accepted all the same.
  model.setDraftKey(QStringLiteral(" a\t"));
  model.commitDraft(pane.record(QStringLiteral("b")), false);
  EXPECT_EQ(pane.keys(model.records()), QStringList({"a", "a"}));
  // Selection follows the key and takes its first holder, here not the entry that was edited.
  EXPECT_EQ(model.selectedIDs(), QSet<QString>{model.records().front().id()});

  // An empty key is never written.
  pane.choose(QStringLiteral("a"));
  model.setDraftKey(QStringLiteral("  "));
  const QString now = pane.text();
  model.commitDraft(model.records().front(), true);
  EXPECT_EQ(pane.text(), now);

  // The refused empty key added no undo step, so a single undo takes back the change from b to a.
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText().count(QStringLiteral("@misc{b,")), 1);
}

TEST(BibPaneModel, DeletingSelectsTheNeighbourAndTakesTwoLineFeeds) {
  Pane pane;
  BibPaneModel& model = pane.open("@misc{k1,}\n@misc{k2,}\n@misc{k3,}\n\n\n\n@misc{k4,}\n@misc{k5,}");
  // Four line feeds follow k3 and two go with it, so three remain between k2 and k4: the one after
  // k2 and the two left over. The selection moves to the entry before.
  model.delete_({pane.record(QStringLiteral("k3"))});
  EXPECT_EQ(pane.text(), QStringLiteral("@misc{k1,}\n@misc{k2,}\n\n\n@misc{k4,}\n@misc{k5,}"));
  EXPECT_EQ(pane.selectedKeys(), QStringList{"k2"});
  EXPECT_EQ(model.draftKey(), QStringLiteral("k2"));

  // Only one line feed follows k1, so only one is taken. With no entry before it, the selection is
  // the next one, k2.
  model.delete_({pane.record(QStringLiteral("k1"))});
  EXPECT_EQ(pane.selectedKeys(), QStringList{"k2"});
  // Both records are looked up before anything is cut, so both describe the same text. k2 takes
  // two of its three line feeds; k5 ends the file and has none to take.
  model.delete_({pane.record(QStringLiteral("k2")), pane.record(QStringLiteral("k5"))});
  EXPECT_EQ(pane.text().toStdString(), "\n@misc{k4,}\n");
  EXPECT_EQ(pane.selectedKeys(), QStringList{"k4"});
  model.delete_({pane.record(QStringLiteral("k4"))});
  EXPECT_EQ(pane.text().toStdString(), "\n");
  EXPECT_TRUE(model.selectedIDs().isEmpty());
}

TEST(BibPaneModel, AddingARecordTakesTheNextFreeKey) {
  Pane pane;
  BibPaneModel& model = pane.open("@article{article-1,}\n@article{article-2,}\n");
  // This filter matches no record and would hide the new one, so adding must clear it.
  model.setSearch(QStringLiteral("zzz"));
  model.addRecord(QStringLiteral("article"));
  // article-1 and article-2 are taken, which makes 3 the first free number. The fields come empty,
  // padded to the width of journal.
  EXPECT_EQ(pane.text(), QStringLiteral("@article{article-1,}\n@article{article-2,}\n\n@article{article-3,\n  author  = {},\n"
                                        "  title   = {},\n  journal = {},\n  year    = {},\n}\n"));
  EXPECT_EQ(pane.selectedKeys(), QStringList{"article-3"});
  EXPECT_EQ(model.draftKey(), QStringLiteral("article-3"));
  EXPECT_TRUE(model.search().isEmpty());
}

TEST(BibPaneModel, PastingAppendsTheTextAsPasted) {
  Pane pane;
  BibPaneModel& model = pane.open("@misc{a,}");
  // An @ alone is not enough: without an entry the call returns a message and leaves the text as
  // it was. Success returns nullopt.
  EXPECT_EQ(model.appendRaw(QStringLiteral("just words @ here")), QStringLiteral("No valid BibTeX entries found in the pasted text."));
  EXPECT_EQ(pane.text(), QStringLiteral("@misc{a,}"));
  EXPECT_EQ(model.appendRaw(QStringLiteral("% from the web\n@book{b, title = {B}}")), std::nullopt);
  // The file had no final line feed, yet a blank line still separates the paste, and the result
  // ends with one. The pasted comment is kept.
  EXPECT_EQ(pane.text(), QStringLiteral("@misc{a,}\n\n% from the web\n@book{b, title = {B}}\n"));
  EXPECT_EQ(pane.selectedKeys(), QStringList{"b"});
}

TEST(BibPaneModel, ImportingDroppedFiles) {
  Pane pane;
  BibPaneModel& model = pane.open("@misc{a,}\n");
  // The upper-case extension must be accepted too. The comment and the text between the entries
  // must not be imported.
  const QUrl upper = pane.write(QStringLiteral("in/refs.BIB"), "% dropped\n@book{b,}\ntext between\n@misc{c,}");
  const QUrl notes = pane.write(QStringLiteral("in/notes.txt"), "@misc{t,}");
  const QUrl strings = pane.write(QStringLiteral("in/strings.bib"), "@string{s = {x}}");
  // The two last bytes are not valid UTF-8. The entry before them is complete, but the whole file
  // is refused.
  const QUrl broken = pane.write(QStringLiteral("in/broken.bib"), "@misc{bad,}\xff\xfe");
  // The link points at a file that imports well by itself, so its refusal is due to its being a
  // link.
  QFile::link(pane.path(QStringLiteral("in/refs.BIB")), pane.path(QStringLiteral("in/link.bib")));
  QDir(pane.dir.path()).mkpath(QStringLiteral("in/folder.bib"));

  // A 1 GiB file (sparse: nothing is written) is refused by its size, before any read.
  const QUrl huge = pane.write(QStringLiteral("in/huge.bib"), "@misc{h,}");
  ASSERT_TRUE(QFile::resize(pane.path(QStringLiteral("in/huge.bib")), qint64(1) << 30));

  EXPECT_FALSE(model.importFiles({huge}));
  EXPECT_FALSE(model.importFiles({notes}));
  // Each of these has the right extension and fails for another reason: no entry, bad encoding, a
  // link, a folder, and a file that does not exist.
  EXPECT_FALSE(model.importFiles({strings, broken, pane.url(QStringLiteral("in/link.bib")),
                                  pane.url(QStringLiteral("in/folder.bib")), pane.url(QStringLiteral("in/missing.bib"))}));
  EXPECT_EQ(pane.text(), QStringLiteral("@misc{a,}\n"));
  // One usable file is enough for true; the .txt file is skipped by its extension.
  EXPECT_TRUE(model.importFiles({notes, upper}));
  EXPECT_EQ(pane.text(), QStringLiteral("@misc{a,}\n\n@book{b,}\n\n@misc{c,}\n"));
  // Two entries were added, but only the first is selected.
  EXPECT_EQ(pane.selectedKeys(), QStringList{"b"});
}

TEST(BibPaneModel, DuplicateKeysAndLongFields) {
  Pane pane;
  BibPaneModel& model = pane.open(QByteArray("@misc{k, a = {x\ny}, b = {") + QByteArray(161, 'z') + "}, c = {" +
                                  QByteArray(160, 'z') + "}}\n@misc{j,}");
  const BibRecord k = pane.record(QStringLiteral("k"));
  // The record's own ID is left out of the check, or each key would count as its own duplicate.
  EXPECT_FALSE(model.isDuplicateKey(QStringLiteral("k"), k.id()));
  EXPECT_TRUE(model.isDuplicateKey(QStringLiteral("j"), k.id()));
  // A field is long when its value has a line break, as a has with three characters, or more than
  // 160 characters. So b with 161 is in the set and c with exactly 160 is not.
  EXPECT_EQ(model.longFieldIDs(), QSet<QUuid>({k.fields[0].id, k.fields[1].id}));
}

}  // namespace bib_pane_model_test
