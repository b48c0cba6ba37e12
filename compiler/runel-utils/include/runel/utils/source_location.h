// SourceLocation: the caller's file, line and column, taken through a defaulted argument.
//
// std::source_location needs a builtin that clang 14 (our fuzz compiler) lacks when paired with
// libstdc++; clang gets the older per-field builtins instead.
#pragma once

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace runel {

struct SourceLocation {
  const char* file;
  uint32_t line;
  uint32_t column;

#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE(),
                                          uint32_t column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#else
  static constexpr SourceLocation current(std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#endif
  constexpr const char* file_name() const { return file; }
};

}  // namespace runel
