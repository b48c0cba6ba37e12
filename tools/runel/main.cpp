// `runel FILE`: runs the furthest compiler stage that exists on one source file and prints what it
// produced. Today that is loading: the file is read, named by its interned file identifier and
// indexed by lines; a failure prints the diagnostic text the compiler would report.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "runel/library/file_error.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/lines.h"
#include "runel/syntax/path.h"
#include "runel/utils/hash.h"
#include "runel/utils/utf8.h"
#include "runel/utils/version.h"

namespace {

runel::Result<std::string, runel::FileError> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return runel::Err(runel::FileError::is_directory());
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    auto io = runel::IoError::from_error_code(std::error_code(errno, std::generic_category()));
    return runel::Err(runel::FileError::from_io(io, path));
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (runel::validate_utf8(text).is_err()) return runel::Err(runel::FileError::invalid_utf8());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: runel FILE\n");
    return 2;
  }
  std::filesystem::path host = argv[1];
  auto text = read_file(host);
  if (text.is_err()) {
    fmt::print(stderr, "error: {}\n", text.error().fmt().view());
    return 1;
  }

  // The file's directory is the project root, as for a document opened on its own.
  auto vpath = runel::VirtualPath::new_(host.filename().string());
  if (vpath.is_err()) {
    fmt::print(stderr, "error: cannot name {} inside a project\n", host.string());
    return 1;
  }
  runel::FileId id = runel::FileId::new_(runel::RootedPath{runel::PathRoot::project(), vpath.value()});
  runel::Lines lines = runel::Lines::new_(text.release_value());
  size_t utf16 = lines.byte_to_utf16(lines.text().size()).value_or(0);
  runel::u128 hash = runel::hash128(lines.text());

  fmt::print("runel {}\n", runel::version::version().text);
  fmt::print("{}: file id {}, {} bytes, {} UTF-16 units, {} lines, hash {:016x}{:016x}\n", id.fmt().view(), id.raw(),
             lines.text().size(), utf16, lines.len_lines(), static_cast<uint64_t>(hash >> 64),
             static_cast<uint64_t>(hash));
  for (size_t line = 0; line < lines.len_lines(); line++) {
    size_t start = lines.line_starts()[line].byte;
    size_t end = line + 1 < lines.len_lines() ? lines.line_starts()[line + 1].byte : lines.text().size();
    std::string_view content = lines.text().substr(start, end - start);
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    fmt::print("{:4} | {}\n", line + 1, content);
  }
  return 0;
}
