// FileError and PackageError: why a file or a package could not be had, with their fixed texts.
//
// Plain values; copying copies a few shared strings. `fmt` gives the text a user reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "runel/syntax/package.h"
#include "runel/syntax/path.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct PackageError {
  enum class Kind : uint8_t { NotFound, VersionNotFound, DownloadFailed, BadArchive, Other };
  Kind kind = Kind::Other;
  std::optional<PackageSpec> spec;        // NotFound, VersionNotFound
  std::optional<PackageVersion> latest;   // VersionNotFound
  std::optional<SharedString> detail;     // DownloadFailed, BadArchive, Other

  static PackageError not_found(PackageSpec spec);
  static PackageError version_not_found(PackageSpec spec, PackageVersion latest);
  static PackageError download_failed(std::optional<SharedString> detail = std::nullopt);
  static PackageError bad_archive(std::optional<SharedString> detail = std::nullopt);
  static PackageError other(std::optional<SharedString> detail = std::nullopt);

  SharedString fmt() const;
  friend bool operator==(const PackageError&, const PackageError&) = default;

 private:
  static PackageError of(Kind kind) {
    PackageError error;
    error.kind = kind;
    return error;
  }
};

// A failed host I/O operation, as the file reader hands it over.
struct IoError {
  enum class Kind : uint8_t { NotFound, PermissionDenied, InvalidData, Other };
  Kind kind;
  SharedString text;

  static IoError from_error_code(std::error_code code);
};

struct FileError {
  enum class Kind : uint8_t { NotFound, AccessDenied, IsDirectory, NotSource, InvalidUtf8, BadPath, Package, Other };
  Kind kind = Kind::Other;
  std::filesystem::path path;           // NotFound
  std::optional<RealizeError> realize;  // BadPath
  std::optional<PackageError> package;  // Package
  std::optional<SharedString> detail;   // Other

  static FileError not_found(std::filesystem::path searched);
  static FileError access_denied() { return of(Kind::AccessDenied); }
  static FileError is_directory() { return of(Kind::IsDirectory); }
  static FileError not_source() { return of(Kind::NotSource); }
  static FileError invalid_utf8() { return of(Kind::InvalidUtf8); }
  static FileError bad_path(RealizeError error);
  static FileError from_package(PackageError error);
  static FileError other(std::optional<SharedString> detail = std::nullopt);

  // Maps an I/O failure on `path` onto the kinds the user is told apart.
  static FileError from_io(const IoError& error, const std::filesystem::path& path);

  SharedString fmt() const;
  friend bool operator==(const FileError&, const FileError&) = default;

 private:
  static FileError of(Kind kind) {
    FileError error;
    error.kind = kind;
    return error;
  }
};

}  // namespace runel
