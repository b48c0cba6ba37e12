// The in-memory world: what each kind of file answers, and the fixed parts.
#include <gtest/gtest.h>

#include <string>

#include "runel/eval/memory_world.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace memory_world_test {

// Builds small in-memory projects and compares what lookups by file id, date and font index answer
// with fixed values. Each test owns its MemoryWorld and hands it a fresh library whose scopes
// start without definitions, so no world is shared between tests. Files go in under a path and
// come back by FileId, as a source or as raw bytes, and adding to a path again replaces what was
// there.
Library empty_library() {
  return Library(Module::new_(SharedString("global"), Scope::deduplicating()),
                 Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
}

TEST(MemoryWorld, AnswersEachKindOfFile) {
  MemoryWorld world(empty_library(), "main.rnl", "= Hi");
  FileId text = world.add_bytes("data/notes.txt", Bytes::from_string("plain"));
  // 0xff cannot occur in UTF-8, so the source lookup fails while the byte lookup still answers
  // both bytes. The expected string is built with an explicit length of 2 because its second byte
  // is a NUL, which would end a plain C string.
  FileId binary = world.add_bytes("logo.bin", Bytes(std::vector<uint8_t>{0xff, 0x00}));
  FileId locked = world.add_failure("secret.rnl", FileError::access_denied());
  FileId missing = MemoryWorld::project_file("/nowhere/x.rnl");

  struct Case {
    FileId id;
    std::string source;  // the source's text, or "error: " + the file error's text
    std::string bytes;
  };
  const Case cases[] = {
      {world.main(), "= Hi", "= Hi"},
      {text, "plain", "plain"},
      {binary, "error: file is not valid UTF-8", std::string("\xff\0", 2)},
      {locked, "error: failed to load file (access denied)", "error: failed to load file (access denied)"},
      {missing, "error: file not found (searched at /nowhere/x.rnl)", "error: file not found (searched at /nowhere/x.rnl)"},
  };
  for (const Case& c : cases) {
    FileResult<Source> source = world.source(c.id);
    EXPECT_EQ(source.is_ok() ? std::string(source.value().text()) : "error: " + source.error().fmt().str(), c.source)
        << c.id.fmt().view();
    FileResult<Bytes> bytes = world.file(c.id);
    EXPECT_EQ(bytes.is_ok() ? std::string(bytes.value().as_chars()) : "error: " + bytes.error().fmt().str(), c.bytes)
        << c.id.fmt().view();
  }
  // A source carries the identifier it was asked for.
  EXPECT_EQ(world.source(text).value().id(), text);
}

TEST(MemoryWorld, ReplacesAFileAndKeepsTheMain) {
  MemoryWorld world(empty_library(), "main.rnl", "a");
  EXPECT_EQ(world.main(), MemoryWorld::project_file("main.rnl"));
  world.add_source("main.rnl", "b");
  EXPECT_EQ(world.source(world.main()).value().text(), "b");
  // The failure takes the place of the text under the same identifier, so world.main() still names
  // the file and its lookup now fails.
  world.add_failure("main.rnl", FileError::is_directory());
  EXPECT_EQ(world.source(world.main()).error(), FileError::is_directory());
}

TEST(MemoryWorld, HasAFixedDateAndNoFonts) {
  MemoryWorld world(empty_library(), "main.rnl", "");
  EXPECT_EQ(world.today(std::nullopt), Datetime::date(MemoryWorld::kToday));
  // An offset of five hours, given as 5 * 3600 seconds, leaves the fixed date as it is.
  EXPECT_EQ(world.today(TodayOffset{Duration{5 * 3600, 0}}), Datetime::date(MemoryWorld::kToday));
  world.set_today(std::nullopt);
  EXPECT_EQ(world.today(std::nullopt), std::nullopt);
  EXPECT_EQ(world.book().len(), 0u);
  EXPECT_EQ(world.font(0), std::nullopt);
}

TEST(MemoryWorld, OffersTheBuiltinFontsByBookIndex) {
  MemoryWorld world(empty_library(), "main.rnl", "");
  world.add_builtin_fonts();
  ASSERT_GT(world.book().len(), 0u);
  std::optional<Font> first = world.font(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->info().family, "Libertinus Serif");
  EXPECT_EQ(first->info().variant, (FontVariant{FontStyle::Normal, FontWeight{400}, FontStretch::normal()}));

  FontVariant regular{FontStyle::Normal, FontWeight{400}, FontStretch::normal()};
  // The family matches although it is written in lower case here. The answer is an index into the
  // book, and the same index must give the font that the book describes.
  std::optional<size_t> math = world.book().select("new computer modern math", regular);
  ASSERT_TRUE(math);
  std::optional<Font> font = world.font(*math);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->info(), *world.book().info(*math));
  EXPECT_EQ(font->info().family, "New Computer Modern Math");
  EXPECT_EQ(font->info().variant.weight.value, 400);

  // A font added afterwards takes the next index.
  size_t next = world.book().len();
  // `next` was read before this call, so it is the index the font gets. The same font is already
  // at index 0 and is stored a second time, not merged.
  world.add_font(*first);
  EXPECT_EQ(world.font(next), first);
  EXPECT_EQ(world.font(next + 1), std::nullopt);
}

}  // namespace memory_world_test
}  // namespace runel
