// Data sources: the single-or-array cast and loading a path through the world.
#include "runel/library/loading/data_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runel/library/file_error.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "stub_routines.h"

namespace runel {
namespace data_source_test {

// Interns a path rooted at the project, so equal paths give equal identifiers and can serve as map
// keys below. The path must be valid, because the result is released without a check.
FileId project_file(std::string_view path) {
  return RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()}.intern();
}

// Files by identifier; everything else is not found.
class FileWorld final : public World {
 public:
  // The library gets empty global and math modules, as these tests look up no definitions in it.
  FileWorld()
      : m_library(Module::new_(SharedString("global"), Scope()), Module::new_(SharedString("math"), Scope()),
                  test_support::stub_routines()) {}
  const Library& library() const override { return m_library; }
  const FontBook& book() const override { return m_book; }
  FileId main() const override { return project_file("main.rnl"); }
  FileResult<Source> source(FileId) const override { return Err(FileError::not_source()); }
  FileResult<Bytes> file(FileId id) const override {
    // The error carries the path with its leading slash, so a missing file reads "/images/b.png"
    // however the caller spelt it.
    auto it = files.find(id.raw());
    if (it == files.end()) return Err(FileError::not_found(std::string(id.get().path.get_with_slash())));
    return it->second;
  }
  std::optional<Font> font(size_t) const override { return std::nullopt; }
  std::optional<Datetime> today(std::optional<TodayOffset>) const override { return std::nullopt; }

  // Keyed by the raw identifier, and public so that a test can add files directly after
  // constructing the world.
  std::map<uint16_t, Bytes> files;

 private:
  Library m_library;
  FontBook m_book;
};

// GCC 12 takes the unused path alternative of the nested variants for uninitialised here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
Spanned<DataSource> path_at(const char* path, Span span) { return Spanned<DataSource>(PathOrStr(Str(path)), span); }
#pragma GCC diagnostic pop

// Flattens a cast to one string so that the table can compare successes and failures alike. A
// success is bracketed, with "bytes" standing for raw data and the text for a path; a failure
// gives the message without its hints.
std::string cast_text(Value v) {
  HintedResult<OneOrMultiple<DataSource>> result = FromValue<OneOrMultiple<DataSource>>::from_value(std::move(v));
  if (result.is_err()) return result.error().message().str();
  std::string out;
  for (const DataSource& source : result.value().items) {
    if (!out.empty()) out += ", ";
    out += source.bytes() ? "bytes" : std::string(source.path()->str()->view());
  }
  return "[" + out + "]";
}

TEST(DataSource, OneOrMultipleCast) {
  Array two;
  two.push(Value::str("a.png"));
  two.push(Value::str("b.png"));
  Array bad;
  // The valid string comes first, so the cast must look beyond the first item to find the integer.
  bad.push(Value::str("a.png"));
  bad.push(Value(int64_t{3}));
  struct Case {
    const char* name;
    Value given;
    const char* result;
  };
  // The two integer rows differ on purpose. A lone integer could have been an array, so its
  // message lists "array"; an integer inside an array is cast as a single source, so its message
  // does not.
  const Case cases[] = {
      {"one string", Value::str("a.png"), "[a.png]"},
      {"bytes", Value(Bytes::from_string("x")), "[bytes]"},
      {"an array in order", Value(two), "[a.png, b.png]"},
      {"the empty array", Value(Array()), "[]"},
      {"an integer", Value(int64_t{1}), "expected path, string, bytes, or array, found integer"},
      {"a bad item", Value(bad), "expected path, string, or bytes, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cast_text(c.given), c.result);
  }
}

TEST(DataSource, LoadsThroughTheWorld) {
  FileWorld world;
  world.files[project_file("images/a.png").raw()] = Bytes::from_string("png data");
  // A relative path is resolved against the file that the span belongs to. From images/doc.rnl,
  // "a.png" therefore means images/a.png.
  Span in_file = Span::from_number(project_file("images/doc.rnl"), 5);

  SourceResult<LoadedData> relative = Load::load(path_at("a.png", in_file), world);
  ASSERT_TRUE(relative.is_ok());
  EXPECT_EQ(relative.value().data.as_chars(), "png data");
  EXPECT_EQ(relative.value().file, project_file("images/a.png"));
  EXPECT_EQ(relative.value().source, in_file);

  SourceResult<LoadedData> missing = Load::load(path_at("b.png", in_file), world);
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error()[0].message.str(), FileError::not_found("/images/b.png").fmt().str());
  // The failure is reported where the path was written, not at a place in the missing file.
  EXPECT_EQ(missing.error()[0].span, DiagSpan::from(in_file));

  Bytes given = Bytes::from_string("raw");
  SourceResult<LoadedData> bytes = Load::load(Spanned<DataSource>(given, Span::detached()), world);
  ASSERT_TRUE(bytes.is_ok());
  // Bytes given directly pass through sharing their storage, with no file to name as their origin.
  // That is also why a detached span does no harm here.
  EXPECT_TRUE(bytes.value().data.ptr_eq(given));
  EXPECT_EQ(bytes.value().file, std::nullopt);

  // A detached span belongs to no file, so there is nothing to resolve the path against and
  // loading fails before any lookup by name could succeed.
  SourceResult<LoadedData> detached = Load::load(path_at("a.png", Span::detached()), world);
  ASSERT_TRUE(detached.is_err());
  EXPECT_EQ(detached.error()[0].message.str(), "cannot access file system from here");

  OneOrMultiple<DataSource> both;
  both.items.push_back(path_at("a.png", in_file).v);
  both.items.push_back(path_at("b.png", in_file).v);
  // One unreadable entry fails the whole list: a.png loads, but the caller gets the error for
  // b.png and no partial result.
  SourceResult<std::vector<LoadedData>> list = Load::load(Spanned(both, in_file), world);
  ASSERT_TRUE(list.is_err());
  EXPECT_EQ(list.error()[0].message.str(), missing.error()[0].message.str());
}

}  // namespace data_source_test
}  // namespace runel
