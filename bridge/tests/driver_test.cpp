// The compile and diagnostics entries as the app calls them, over the process's one state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "arena.h"
#include "runel/eval/eval.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/parallel/parallel.h"
#include "runel/syntax/path.h"
#include "runel/syntax/try_intern.h"
#include "runel/test_support/cache_counts.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::driver_test {

namespace {

using test::TempFolder;

// Every full compile asks the evaluation memo at least once.
uint64_t eval_calls() { return entry_caches().eval.hits() + entry_caches().eval.misses(); }

struct Item {
  uint32_t start, end, severity;
  std::string message, path;
  friend bool operator==(const Item&, const Item&) = default;
};

std::vector<Item> diagnostics(uint8_t ignore_package_warnings = 0) {
  DiagnosticsResult result = runel_get_diagnostics(ignore_package_warnings);
  EXPECT_EQ(result.ok, 1);
  EXPECT_EQ(result.items == nullptr, result.count == 0);
  std::vector<Item> items;
  for (uint64_t i = 0; i < result.count; i++) {
    const DiagnosticItemRecord& item = result.items[i];
    items.push_back(Item{item.start, item.end, item.severity, item.message, item.path});
  }
  runel_free_diagnostics_result(result);
  return items;
}

size_t compile(const std::string& root, const char* source, const char* main = "main.rnl",
               const char* preview = nullptr, const char* preview_source = nullptr) {
  return runel_compile_in_project(root.c_str(), main, source, preview, preview_source);
}

}  // namespace

TEST(CompileDriver, ARepeatedCallCompilesNothing) {
  TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB\n"), 2u);
  std::vector<Item> before = diagnostics();
  uint64_t runs = eval_calls();
  EXPECT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB\n"), 2u);
  EXPECT_EQ(eval_calls(), runs);
  EXPECT_EQ(diagnostics(), before);
  // A trailing separator names the same root.
  EXPECT_EQ(compile(tmp.root() + "/", "A\n#pagebreak()\nB\n"), 2u);
  EXPECT_EQ(eval_calls(), runs);
}

// The app's compiles of one document lay their later iterations out ahead on the last compile's,
// though the bridge makes its world anew for each.
TEST(CompileDriver, AnEditsLaterIterationsAreLaidOutAhead) {
  TempFolder tmp;
  auto taken = [] { return test_support::cache_counts("iteration_ahead").first; };
  const std::string text = "#set heading(numbering: \"1.\")\n#outline()\n= One\n\nWords.\n\n= Two\n\nMore words.\n";
  ASSERT_EQ(compile(tmp.root(), text.c_str()), 1u);
  const uint64_t before = taken();
  std::string edited = text;
  edited[edited.find("Words") + 1] = 'a';
  ASSERT_EQ(compile(tmp.root(), edited.c_str()), 1u);
  EXPECT_TRUE(diagnostics().empty());
  // One thread lays nothing out ahead.
  if (parallel_slots() >= 2) {
    EXPECT_GE(taken() - before, 1u);
  }
}

// The PDF entry exports an edit's likely output while the compile still checks it, and the file is
// the one a compile with no memo gives.
TEST(CompileEntries, AnEditsPdfIsExportedAheadAndIsAColdCompilesFile) {
  TempFolder tmp;
  auto pdf_of = [&](const std::string& text) {
    size_t length = 0;
    testing::internal::CaptureStderr();
    uint8_t* pdf = compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", text.c_str(), nullptr, nullptr, 0,
                                                   &length);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(pdf, nullptr);
    std::string bytes(pdf, pdf + (pdf ? length : 0));
    free_pdf_buffer(pdf);
    return bytes;
  };
  auto taken = [] { return test_support::cache_counts("export_ahead").first; };
  const std::string text = "#set heading(numbering: \"1.\")\n#outline()\n= One\n\nWords.\n\n= Two\n\nMore words.\n";
  pdf_of(text);
  std::string edited = text;
  edited[edited.find("Words") + 1] = 'a';
  const uint64_t before = taken();
  const std::string warm = pdf_of(edited);
  // One thread lays nothing out ahead.
  if (parallel_slots() >= 2) {
    EXPECT_EQ(taken() - before, 1u);
  }
  memo::evict(0);
  runel_invalidate_files();
  EXPECT_TRUE(pdf_of(edited) == warm) << "the files differ";
}

TEST(CompileDriver, InvalidatingRereadsAnIncludedFile) {
  TempFolder tmp;
  tmp.write("chapter.rnl", "One");
  const char* main = "#include \"chapter.rnl\"\n";
  ASSERT_EQ(compile(tmp.root(), main), 1u);
  tmp.write("chapter.rnl", "One\n#pagebreak()\nTwo");
  // Nothing the app sent changed, so nothing is read.
  EXPECT_EQ(compile(tmp.root(), main), 1u);
  runel_invalidate_files();
  EXPECT_EQ(compile(tmp.root(), main), 2u);
}

TEST(CompileDriver, MainPathsAreNormalisedOrBecomeMainRnl) {
  struct Case {
    const char* main;
    const char* becomes;
  };
  const Case cases[] = {
      {"../x.rnl", "main.rnl"},     {"chapters\\intro.rnl", "main.rnl"}, {"intro.rnl", "intro.rnl"},
      {"./intro.rnl", "intro.rnl"}, {"chapters/../intro.rnl", "intro.rnl"}, {"", "main.rnl"},
      {nullptr, "main.rnl"},        {"a//b/./c.rnl", "a/b/c.rnl"},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main ? c.main : "NULL");
    compile(tmp.root(), "Text", c.main);
    EXPECT_EQ(lock_state().state.main_id, project_file_id(c.becomes));
  }
}

TEST(CompileDriver, APreviewThatNamesTheMainFileKeepsNoPreviewSource) {
  TempFolder tmp;
  EXPECT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB", "main.rnl", "./main.rnl", "ignored"), 2u);
  StateAccess access = lock_state();
  EXPECT_EQ(access.state.preview_id, access.state.main_id);
  EXPECT_FALSE(access.state.preview_source);
}

TEST(CompileDriver, APreviewWithoutTextCompilesEmpty) {
  TempFolder tmp;
  tmp.write("other.rnl", "X\n#pagebreak()\nY\n#pagebreak()\nZ");
  EXPECT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB", "main.rnl", "other.rnl"), 1u);
  StateAccess access = lock_state();
  ASSERT_TRUE(access.state.preview_source);
  EXPECT_EQ(access.state.preview_source->text(), "");
  EXPECT_EQ(access.state.preview_id, project_file_id("other.rnl"));
}

TEST(CompileDriver, APreviewCompilesFromItsTextAndReadsTheMainText) {
  TempFolder tmp;
  EXPECT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB", "main.rnl", "other.rnl", "#include \"main.rnl\"\n#pagebreak()\nC"), 3u);
}

TEST(CompileDriver, FailuresKeepTheLastDocumentAndReportWarningsFirst) {
  TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  testing::internal::CaptureStderr();
  // The layout reports both panics; the unknown font was a warning before them.
  size_t pages = compile(tmp.root(), "#set text(font: \"Nope\")\nA\n#context panic(\"one\")\n\n#context panic(\"two\")\n");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pages, 2u);
  std::vector<Item> items = diagnostics();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].severity, 1u);
  EXPECT_EQ(items[1].severity, 0u);
  EXPECT_EQ(items[2].severity, 0u);
  EXPECT_EQ(items[0].message, "unknown font family: nope");
  EXPECT_EQ(items[1].message, "panicked with: one");
  EXPECT_EQ(items[2].message, "panicked with: two");
  EXPECT_EQ(items[1].path, tmp.path("main.rnl"));
  EXPECT_EQ(err, "Runel compilation failed with 2 errors\nError: " + items[1].message + "\nError: " +
                     items[2].message + "\n");
}

// A range or a repetition that would take the whole memory fails before allocating: the process
// lives on with one error at the expression and the last document.
TEST(CompileDriver, AValueBeyondTheBudgetIsOneErrorAtItsExpression) {
  TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  struct Case {
    const char* source;
    uint32_t start, end;
  };
  for (const Case& c : {Case{"#range(9223372036854775807).len()", 1, 27}, Case{"#(\"a\" * 4294967297).len()", 2, 18}}) {
    SCOPED_TRACE(c.source);
    testing::internal::CaptureStderr();
    EXPECT_EQ(compile(tmp.root(), c.source), 2u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        diagnostics(),
        (std::vector<Item>{{c.start, c.end, 0, "value would take more than 256 MiB of memory", tmp.path("main.rnl")}}));
  }
}

TEST(CompileDriver, ASpanAtTheEndOfTheFileGivesItsUtf16Length) {
  TempFolder tmp;
  testing::internal::CaptureStderr();
  // U+1D11E, then an expression missing at the very end: 11 UTF-16 units in 13 bytes.
  compile(tmp.root(), "\xF0\x9D\x84\x9E #let x =");
  testing::internal::GetCapturedStderr();
  std::vector<Item> items = diagnostics();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().message, "expected expression");
  EXPECT_EQ(items.back().end, 11u);
  EXPECT_LE(items.back().start, items.back().end);
}

TEST(CompileEntries, AbsentOrInvalidSourceTouchesNothing) {
  TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  std::shared_ptr<const PagedDocument> document = lock_state().state.document;
  for (const char* source : {static_cast<const char*>(nullptr), "bad \xFF"}) {
    EXPECT_EQ(runel_compile_in_project(tmp.root().c_str(), "main.rnl", source, nullptr, nullptr), 0u);
    size_t length = 12345;
    EXPECT_EQ(compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", source, nullptr, nullptr, 0, &length),
              nullptr);
    EXPECT_EQ(length, 12345u);
  }
  EXPECT_EQ(lock_state().state.document, document);
}

TEST(CompileEntries, EveryPdfCallExportsAndTimesItself) {
  TempFolder tmp;
  const char* source = "= Title\nText";
  size_t lengths[2] = {0, 0};
  uint8_t* pdfs[2] = {nullptr, nullptr};
  std::string lines[2];
  for (int i = 0; i < 2; i++) {
    testing::internal::CaptureStderr();
    pdfs[i] = compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", source, nullptr, nullptr, 0, &lengths[i]);
    lines[i] = testing::internal::GetCapturedStderr();
    ASSERT_NE(pdfs[i], nullptr);
    EXPECT_THAT(lines[i], testing::MatchesRegex("⏱CORE compile  layout=[0-9]+\\.[0-9]ms  pdfEmit=[0-9]+\\.[0-9]ms  "
                                                "pages=1\n"));
  }
  EXPECT_EQ(std::string(pdfs[0], pdfs[0] + lengths[0]), std::string(pdfs[1], pdfs[1] + lengths[1]));
  for (uint8_t* pdf : pdfs) free_pdf_buffer(pdf);
}

TEST(CompileEntries, AFailureBeforeAnySuccessGivesNoPdf) {
  TempFolder tmp;
  lock_state().state.document.reset();
  size_t length = 7;
  testing::internal::CaptureStderr();
  uint8_t* pdf = compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", "#panic(\"no\")", nullptr, nullptr, 0,
                                                 &length);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pdf, nullptr);
  EXPECT_EQ(length, 7u);
  EXPECT_THAT(err, testing::EndsWith("pages=0\n"));
  EXPECT_THAT(err, testing::StartsWith("Runel compilation failed with 1 errors\nError: "));
}

TEST(CompileEntries, TheExportGivesNoPdfForAFailedCompile) {
  TempFolder tmp;
  auto exported = [&](const char* source, size_t& length) {
    testing::internal::CaptureStderr();
    uint8_t* pdf = runel_compile_pdf_for_export(tmp.root().c_str(), "main.rnl", source, nullptr, nullptr, 0, &length);
    testing::internal::GetCapturedStderr();
    return pdf;
  };
  size_t length = 0;
  uint8_t* good = exported("A\n#pagebreak()\nB", length);
  ASSERT_NE(good, nullptr);
  free_pdf_buffer(good);
  // Twice: the second call meets the same text and compiles nothing, which must not make it good.
  for (int i = 0; i < 2; i++) {
    length = 5;
    EXPECT_EQ(exported("#tea-price", length), nullptr) << i;
    EXPECT_EQ(length, 0u);
  }
  // The preview keeps the last good pages, and its entry still exports them.
  EXPECT_EQ(runel_page_count(), 2u);
  EXPECT_EQ(diagnostics().front().severity, 0u);
  testing::internal::CaptureStderr();
  uint8_t* kept = compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", "#tea-price", nullptr, nullptr, 0,
                                                  &length);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(kept, nullptr);
  free_pdf_buffer(kept);
  // Mended, the export is the new text's.
  uint8_t* mended = exported("One page", length);
  ASSERT_NE(mended, nullptr);
  free_pdf_buffer(mended);
  EXPECT_EQ(runel_page_count(), 1u);
}

// The included file's read stands for a newer keystroke arriving while the compile runs.
Result<Bytes, kit::ReadFailure> read_and_cancel(const std::filesystem::path& root, std::string_view relative) {
  runel_cancel_compile();
  return kit::read_beneath(root, relative);
}

TEST(CompileEntries, ACancelledCompileKeepsWhatTheLastOneLeft) {
  TempFolder tmp;
  tmp.write("part.rnl", "Part.");
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB\n#tea-price"), 2u);
  const std::vector<Item> before = diagnostics();
  ASSERT_FALSE(before.empty());
  std::string long_text = "#include \"part.rnl\"\n";
  for (int i = 0; i < 300; i++) long_text += "= Section\n#lorem(50)\n#pagebreak()\n";
  long_text += "End.";

  lock_state().state.read_beneath = read_and_cancel;
  testing::internal::CaptureStderr();
  EXPECT_EQ(compile(tmp.root(), long_text.c_str()), 2u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(diagnostics(), before);
  EXPECT_EQ(runel_page_count(), 2u);
  // An export is never stopped.
  size_t length = 0;
  testing::internal::CaptureStderr();
  uint8_t* pdf = runel_compile_pdf_for_export(tmp.root().c_str(), "main.rnl", long_text.c_str(), nullptr, nullptr, 0,
                                              &length);
  testing::internal::GetCapturedStderr();
  lock_state().state.read_beneath = kit::read_beneath;
  ASSERT_NE(pdf, nullptr);
  free_pdf_buffer(pdf);
  EXPECT_EQ(runel_page_count(), 301u);

  // A request while nothing compiles is for a compile that has ended: the next one runs through,
  // and the same text after a cancelled compile compiles again in full.
  ASSERT_EQ(compile(tmp.root(), "One page"), 1u);
  runel_cancel_compile();
  EXPECT_EQ(compile(tmp.root(), long_text.c_str()), 301u);
  // (A file read for the first time: one read before stays kept while it is unchanged.)
  tmp.write("late.rnl", "Late.");
  lock_state().state.read_beneath = read_and_cancel;
  EXPECT_EQ(compile(tmp.root(), "#include \"late.rnl\"\nOne page"), 301u);
  lock_state().state.read_beneath = kit::read_beneath;
  EXPECT_EQ(compile(tmp.root(), "#include \"late.rnl\"\nOne page"), 1u);
  EXPECT_TRUE(diagnostics().empty());
}

// How often each file below the root was read.
std::map<std::string, int>& reads() {
  static std::map<std::string, int> counts;
  return counts;
}
Result<Bytes, kit::ReadFailure> counted_read(const std::filesystem::path& root, std::string_view relative) {
  reads()[std::string(relative)]++;
  return kit::read_beneath(root, relative);
}

TEST(CompileDriver, AFileIsReadAgainOnlyWhenItChangesOrFilesAreSaidToHave) {
  TempFolder tmp;
  tmp.write("data.json", "{\"a\": 1}");
  reads().clear();
  lock_state().state.read_beneath = counted_read;
  for (int i = 0; i < 5; i++) {
    std::string text = "#json(\"data.json\").a, edit " + std::to_string(i);
    EXPECT_EQ(compile(tmp.root(), text.c_str()), 1u);
  }
  EXPECT_EQ(reads()["data.json"], 1);
  // A new size, the same time: the stamp tells.
  tmp.write("data.json", "{\"a\": 22}");
  EXPECT_EQ(compile(tmp.root(), "#json(\"data.json\").a, edit 5"), 1u);
  EXPECT_EQ(reads()["data.json"], 2);
  runel_invalidate_files();
  EXPECT_EQ(compile(tmp.root(), "#json(\"data.json\").a, edit 6"), 1u);
  EXPECT_EQ(reads()["data.json"], 3);
  lock_state().state.read_beneath = kit::read_beneath;

  // The project's packages: a changed manifest is seen at once; a new one once files are said to
  // have changed, without which no compile walks the folders again.
  const auto manifest = [](const char* version) {
    return std::string("[package]\nname = \"p\"\nversion = \"") + version + "\"\nentrypoint = \"lib.rnl\"\n";
  };
  tmp.folder("p");
  tmp.write("p/lib.rnl", "#let x = 1");
  tmp.write("p/runel.toml", manifest("0.1.0"));
  runel_invalidate_files();
  const auto imports = [&](const char* spec) {
    std::string text = std::string("#import \"@local/") + spec + "\": x\n#x";
    compile(tmp.root(), text.c_str());
    return diagnostics().empty();
  };
  EXPECT_TRUE(imports("p:0.1.0"));
  std::string path = tmp.write("p/runel.toml", manifest("0.2.0"));
  struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_TRUE(imports("p:0.2.0"));
  tmp.folder("q");
  tmp.write("q/lib.rnl", "#let x = 2");
  tmp.write("q/runel.toml", "[package]\nname = \"q\"\nversion = \"1.0.0\"\nentrypoint = \"lib.rnl\"\n");
  EXPECT_FALSE(imports("q:1.0.0"));
  runel_invalidate_files();
  EXPECT_TRUE(imports("q:1.0.0"));
}

TEST(CompileEntries, AnUnregisteredOlderCompilerIsUnavailable) {
  TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "Text"), 1u);
  size_t length = 99;
  testing::internal::CaptureStderr();
  EXPECT_EQ(compile_runel_to_pdf_in_project(tmp.root().c_str(), "main.rnl", "Text", nullptr, nullptr, 3, &length),
            nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(length, 0u);
  std::vector<Item> items = diagnostics();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].message,
            "Selected Runel compiler unavailable (not downloaded). Download it in Settings ▸ Runel Compiler.");
  EXPECT_EQ(items[0].severity, 0u);
  // The next built-in compile runs in full, even with the same text, and replaces that error.
  uint64_t runs = eval_calls();
  EXPECT_EQ(compile(tmp.root(), "Text"), 1u);
  EXPECT_GT(eval_calls(), runs);
  EXPECT_TRUE(diagnostics().empty());
}

TEST(DiagnosticsEntry, OnlyOneDropsPackageWarnings) {
  {
    StateAccess access = lock_state();
    access.state.diagnostics = {
        DiagnosticRecord{"package warning", "/pkg/lib.rnl", 1, 2, 1, 1},
        DiagnosticRecord{"package error", "/pkg/lib.rnl", 3, 4, 0, 1},
        DiagnosticRecord{"project warning", "/p/main.rnl", 5, 6, 1, 0},
        DiagnosticRecord{std::string("held\0nul", 8), "", 0, 0, 0, 0},
    };
  }
  std::vector<Item> all = {
      {1, 2, 1, "package warning", "/pkg/lib.rnl"},
      {3, 4, 0, "package error", "/pkg/lib.rnl"},
      {5, 6, 1, "project warning", "/p/main.rnl"},
      {0, 0, 0, "", ""},
  };
  EXPECT_EQ(diagnostics(0), all);
  EXPECT_EQ(diagnostics(2), all);
  all.erase(all.begin());
  EXPECT_EQ(diagnostics(1), all);
  {
    StateAccess access = lock_state();
    access.state.diagnostics = {DiagnosticRecord{"package warning", "/pkg/lib.rnl", 1, 2, 1, 1}};
  }
  DiagnosticsResult none = runel_get_diagnostics(1);
  EXPECT_EQ(none.items, nullptr);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.ok, 1);
  runel_free_diagnostics_result(none);
}

TEST(CompileEntries, ReleaseEntriesTakeNull) {
  free_pdf_buffer(nullptr);
  free_image_buffer(nullptr);
  runel_free_string(nullptr);
  runel_free_diagnostics_result(DiagnosticsResult{nullptr, 0, 1});
}

TEST(CompileEntries, ThreadsCompileOneAtATime) {
  TempFolder tmp;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 8; i++) {
    threads.emplace_back([&, i] {
      std::string source = i % 2 == 0 ? "A" : "A\n#pagebreak()\nB";
      size_t pages = compile(tmp.root(), source.c_str());
      if (pages != 1 && pages != 2) wrong++;
      DiagnosticsResult result = runel_get_diagnostics(0);
      runel_free_diagnostics_result(result);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB\n#pagebreak()\nC"), 3u);
}

TEST(CompileEntries, AThousandEditsKeepTheMemoBounded) {
  TempFolder tmp;
  std::string text = "Edit number 0";
  for (int i = 0; i < 1000; i++) {
    text.replace(12, std::string::npos, std::to_string(i));
    ASSERT_EQ(compile(tmp.root(), text.c_str()), 1u);
  }
  // What went three compiles unused is gone: a handful of evaluations, not a thousand.
  EXPECT_LT(entry_caches().eval.size(), 10u);
  EXPECT_TRUE(lock_state().state.file_slots.empty());
}

TEST(CompileEntries, TwoFirstCallsShareOneState) {
  BridgeState* seen[2] = {nullptr, nullptr};
  std::thread first([&] { seen[0] = &lock_state().state; });
  std::thread second([&] { seen[1] = &lock_state().state; });
  first.join();
  second.join();
  EXPECT_EQ(seen[0], seen[1]);
}

// Runs in a child process: it takes every file identifier there is. The exit code: 0 when both
// compiles fail with "too many files".
int compile_without_file_ids(const std::string& root) {
  lock_state();
  for (uint32_t i = 0; try_intern(RootedPath{PathRoot::project(), VirtualPath::new_("fill/" + std::to_string(i)).release_value()}); i++) {
  }
  for (const char* source : {"#include \"new-chapter.rnl\"", "#import \"new-module.rnl\": x"}) {
    compile(root, source, "a-new-main.rnl");
    std::vector<Item> items = diagnostics();
    if (items.size() != 1 || items[0].message != "too many files") {
      for (const Item& item : items) fprintf(stderr, "%s\n", item.message.c_str());
      return 1;
    }
  }
  return 0;
}

TEST(CompileEntries, RunningOutOfFileIdsIsAnErrorOfTheDocument) {
  TempFolder tmp;
  // Earlier tests leave the cache's releasing thread running: a forked child could wait on its locks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again with a folder of its own, which it removes before it exits.
  EXPECT_EXIT(
      {
        int code = compile_without_file_ids(tmp.root());
        tmp.remove();
        std::exit(code);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace runel::bridge::driver_test
