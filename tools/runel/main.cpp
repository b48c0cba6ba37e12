// `runel FILE`: runs the furthest compiler stage that exists on one source file and prints what it
// produced.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "runel/utils/hash.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: runel FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fmt::print(stderr, "error: cannot read {}\n", argv[1]);
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  runel::u128 hash = runel::hash128(std::string_view(text));
  fmt::print("{}: {} bytes, hash {:016x}{:016x}\n", argv[1], text.size(), static_cast<uint64_t>(hash >> 64),
             static_cast<uint64_t>(hash));
  return 0;
}
