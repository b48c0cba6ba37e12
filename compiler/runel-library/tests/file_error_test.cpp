/*
 * Checks how package and file loading failures are worded and how host I/O errors are sorted into
 * them. Two tables build errors through their factories and compare the whole formatted text. The
 * last test starts from host errors instead and compares the outcome with those same factories, or
 * with its text where the host's message is carried along.
 */
#include <gtest/gtest.h>

#include "runel/library/file_error.h"

namespace runel {
namespace file_error_test {

// Only the version varies; the fixed parts make the printed form @preview/example:0.1.0 for
// spec(0, 1, 0).
PackageSpec spec(uint32_t major, uint32_t minor, uint32_t patch) {
  return PackageSpec{"preview", "example", PackageVersion{major, minor, patch}};
}

TEST(PackageError, Texts) {
  // Errors with an optional detail appear both with and without it. A bad archive without a detail
  // still prints "archive malformed" in the parentheses, while the others drop the parentheses. A
  // missing version names the requested one first, then the latest.
  struct Case {
    PackageError error;
    const char* text;
  } cases[] = {
      {PackageError::not_found(spec(0, 1, 0)), "package not found (searched for @preview/example:0.1.0)"},
      {PackageError::version_not_found(spec(0, 2, 0), PackageVersion{0, 1, 3}),
       "package found, but version 0.2.0 does not exist (latest is 0.1.3)"},
      {PackageError::download_failed(), "failed to download package"},
      {PackageError::download_failed("timed out"), "failed to download package (timed out)"},
      {PackageError::bad_archive(), "failed to decompress package (archive malformed)"},
      {PackageError::bad_archive("bad gzip header"), "failed to decompress package (bad gzip header)"},
      {PackageError::other(), "failed to load package"},
      {PackageError::other("x"), "failed to load package (x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.fmt(), c.text);
  }
}

TEST(FileError, Texts) {
  // A path need not be valid UTF-8: the byte FF is printed as the replacement character U+FFFD,
  // encoded as EF BF BD. A wrapped package error keeps its own text, without a "failed to load
  // file" prefix.
  struct Case {
    FileError error;
    const char* text;
  } cases[] = {
      {FileError::not_found("/home/u/p/a.rnl"), "file not found (searched at /home/u/p/a.rnl)"},
      {FileError::not_found(std::string("/p/bad\xFF.rnl")), "file not found (searched at /p/bad\xEF\xBF\xBD.rnl)"},
      {FileError::access_denied(), "failed to load file (access denied)"},
      {FileError::is_directory(), "failed to load file (is a directory)"},
      {FileError::not_source(), "not a Runel source file"},
      {FileError::invalid_utf8(), "file is not valid UTF-8"},
      {FileError::bad_path(RealizeError{".."}), "failed to load file (path contains invalid component `..`)"},
      {FileError::from_package(PackageError::other()), "failed to load package"},
      {FileError::other(), "failed to load file"},
      {FileError::other("disk on fire"), "failed to load file (disk on fire)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.fmt(), c.text);
  }
}

TEST(FileError, FromIoSortsTheHostErrors) {
  std::filesystem::path path = "/p/x.rnl";
  // Takes the same route as a real failure: standard error code, then IoError, then FileError. The
  // path matters only to kinds that print it, such as not found.
  auto from = [&](std::errc code) { return FileError::from_io(IoError::from_error_code(std::make_error_code(code)), path); };

  EXPECT_EQ(from(std::errc::no_such_file_or_directory), FileError::not_found(path));
  EXPECT_EQ(from(std::errc::permission_denied).fmt(), "failed to load file (access denied)");

  // An unmapped kind keeps the host's own text.
  FileError dir = from(std::errc::is_a_directory);
  EXPECT_EQ(dir.kind, FileError::Kind::Other);
  // The expected text is taken from the standard library because its wording differs between
  // platforms.
  EXPECT_EQ(dir.fmt(), "failed to load file (" + std::make_error_code(std::errc::is_a_directory).message() + ")");

  // Both errors have the kind InvalidData, so only the message tells them apart. Changing the
  // UTF-8 message where it is produced would make such errors fall through to the general text.
  IoError utf8{IoError::Kind::InvalidData, "stream did not contain valid UTF-8"};
  EXPECT_EQ(FileError::from_io(utf8, path), FileError::invalid_utf8());
  IoError other_data{IoError::Kind::InvalidData, "truncated"};
  EXPECT_EQ(FileError::from_io(other_data, path).fmt(), "failed to load file (truncated)");
}

}  // namespace file_error_test
}  // namespace runel
