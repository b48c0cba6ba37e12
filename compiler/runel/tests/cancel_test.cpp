// A compile's cancel flag: the compile stops at the next loop turn, iteration or page, fails as
// cancelled, and leaves nothing in the caches that a later compile of the same files would reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "compile_fixture.h"
#include "runel/compiler/document_ahead.h"
#include "runel/library/engine/world.h"

namespace runel::cancel_test {

namespace {

using compile_test::project;
using compile_test::runs_of;

// A world that sets the flag the first time the compile reads the file "stop.txt" or any font.
class TriggerWorld final : public World {
 public:
  TriggerWorld(std::unique_ptr<MemoryWorld> inner, bool on_font)
      : m_inner(std::move(inner)), m_stop(m_inner->add_bytes("stop.txt", Bytes::from_string("x"))), m_on_font(on_font) {}

  const Library& library() const override { return m_inner->library(); }
  const FontBook& book() const override { return m_inner->book(); }
  FileId main() const override { return m_inner->main(); }
  FileResult<Source> source(FileId id) const override { return m_inner->source(id); }
  FileResult<Bytes> file(FileId id) const override {
    if (id == m_stop) flag.store(true);
    return m_inner->file(id);
  }
  std::optional<Font> font(size_t index) const override {
    if (m_on_font) flag.store(true);
    return m_inner->font(index);
  }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override { return m_inner->today(offset); }

  mutable std::atomic<bool> flag{false};

 private:
  std::unique_ptr<MemoryWorld> m_inner;
  FileId m_stop;
  bool m_on_font;
};

// The text of every run, page by page.
std::string text_of(const PagedDocument& document) {
  std::string text;
  for (const compile_test::TextRun& run : runs_of(document)) text += std::to_string(run.page) + ":" + run.text + " ";
  return text;
}

}  // namespace

TEST(Cancel, AStopInTheEvaluationOrTheLayoutKeepsNothingForTheNextCompile) {
  struct Case {
    const char* name;
    const char* path;
    std::string text;
    bool on_font;
  };
  const Case cases[] = {
      {"a loop's turn", "cancel/loop.rnl",
       "#for i in range(6) { if i == 2 { let _ = read(\"/stop.txt\") }; [Item #i. ] }\n\nEnd.", false},
      {"a page", "cancel/pages.rnl", "First.\n#pagebreak()\nSecond.\n#pagebreak()\nThird.", true},
  };
  for (const Case& c : cases) {
    TriggerWorld world(project(c.path, c.text), c.on_font);
    CompileResult stopped = compile(world, CacheUse::Keep, nullptr, &world.flag);
    ASSERT_TRUE(stopped.output.is_err()) << c.name;
    EXPECT_TRUE(stopped.cancelled) << c.name;
    EXPECT_EQ(stopped.output.error().front().message.view(), "the compilation was cancelled") << c.name;

    // Compiled again, the same files give what a world never cancelled gives.
    world.flag.store(false);
    std::atomic<bool> never{false};
    CompileResult again = compile(world, CacheUse::Keep, nullptr, &never);
    ASSERT_TRUE(again.output.is_ok()) << c.name;
    EXPECT_FALSE(again.cancelled);
    TriggerWorld untouched(project(std::string(c.path) + ".fresh", c.text), c.on_font);
    CompileResult fresh = compile(untouched, CacheUse::Keep);
    ASSERT_TRUE(fresh.output.is_ok()) << c.name;
    EXPECT_EQ(text_of(again.output.value()), text_of(fresh.output.value())) << c.name;
  }
}

TEST(Cancel, AFlagSetBeforeTheCompileStopsItAndOnlyThenIsAFailureCancelled) {
  std::atomic<bool> flag{true};
  CompileResult stopped = compile(*project("cancel/early.rnl", "Text."), CacheUse::Keep, nullptr, &flag);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.warnings.empty());
  // An error of its own before any check is still the document's.
  CompileResult failed = compile(*project("cancel/broken.rnl", "#tea-price"), CacheUse::Keep, nullptr, nullptr);
  EXPECT_FALSE(failed.cancelled);
  EXPECT_TRUE(failed.output.is_err());
}

}  // namespace runel::cancel_test
