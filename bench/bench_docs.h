// Where the generated benchmark documents live (bench/gen_doc.py writes one folder per section
// count): $RUNEL_BENCH_DOCS, or the build's bench-docs folder, which `make bench` fills.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

inline std::filesystem::path docs_folder() {
  const char* env = std::getenv("RUNEL_BENCH_DOCS");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(RUNEL_BENCH_DOCS);
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bench
