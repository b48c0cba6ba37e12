/*
 * Describes package and file failures as a kind plus the data that kind needs, and turns them into
 * user-facing text. The named constructors fill in that data, and the fmt methods read it back by
 * kind, partly without checking that it is there. System error codes first become an IoError,
 * which from_io then maps to a FileError with the path at hand. A package failure nested in a file
 * error is printed in its own words.
 */
#include "runel/library/file_error.h"

#include <fmt/format.h>

#include "runel/utils/utf8.h"

namespace runel {

namespace {

// Invalid UTF-8 in a host path is shown with replacement characters.
std::string lossy_utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  // Each round copies the valid stretch, writes one U+FFFD for the bad bytes and goes on behind
  // them. For `a`, 0xFF, `b` the first round writes `a` and U+FFFD and moves to index 2, the
  // second finds `b` valid and stops.
  while (i < bytes.size()) {
    auto rest = std::string_view(bytes).substr(i);
    auto check = validate_utf8(rest);
    if (check.is_ok()) {
      out.append(rest);
      break;
    }
    const Utf8Error& err = check.error();
    out.append(rest.substr(0, err.valid_up_to));
    out.append("\xEF\xBF\xBD");
    // Without an error length the rest of the input counts as one bad sequence, so `i` lands on
    // the end and the loop finishes.
    i += err.valid_up_to + err.error_len.value_or(rest.size() - err.valid_up_to);
  }
  return out;
}

// The detail goes in parentheses after the base, as in "failed to load package (timeout)"; without
// one the base stands alone.
std::string with_detail(std::string_view base, const std::optional<SharedString>& detail) {
  if (!detail) return std::string(base);
  return fmt::format("{} ({})", base, detail->view());
}

}  // namespace

// fmt dereferences `spec` for this kind, so an error of this kind must not be built without it.
PackageError PackageError::not_found(PackageSpec spec) {
  PackageError error = of(Kind::NotFound);
  error.spec = std::move(spec);
  return error;
}

// Both `spec` and `latest` have to be set here, as the message names the requested version and the
// newest one.
PackageError PackageError::version_not_found(PackageSpec spec, PackageVersion latest) {
  PackageError error = of(Kind::VersionNotFound);
  error.spec = std::move(spec);
  error.latest = latest;
  return error;
}

PackageError PackageError::download_failed(std::optional<SharedString> detail) {
  PackageError error = of(Kind::DownloadFailed);
  error.detail = std::move(detail);
  return error;
}

PackageError PackageError::bad_archive(std::optional<SharedString> detail) {
  PackageError error = of(Kind::BadArchive);
  error.detail = std::move(detail);
  return error;
}

PackageError PackageError::other(std::optional<SharedString> detail) {
  PackageError error = of(Kind::Other);
  error.detail = std::move(detail);
  return error;
}

SharedString PackageError::fmt() const {
  switch (kind) {
    case Kind::NotFound:
      return fmt::format("package not found (searched for {})", spec->fmt().view());
    case Kind::VersionNotFound:
      return fmt::format("package found, but version {} does not exist (latest is {})", spec->version.fmt().view(),
                         latest->fmt().view());
    case Kind::DownloadFailed:
      return with_detail("failed to download package", detail);
    case Kind::BadArchive:
      // Unlike the other kinds with a detail, this one fills the parentheses even when there is
      // none, with "archive malformed".
      return fmt::format("failed to decompress package ({})", detail ? detail->view() : "archive malformed");
    case Kind::Other:
      return with_detail("failed to load package", detail);
  }
  return {};
}

IoError IoError::from_error_code(std::error_code code) {
  Kind kind = Kind::Other;
  // Comparing with std::errc goes through the error category, so platform codes that map to the
  // same generic condition match too. Codes that match none of the tests stay Other and keep their
  // message.
  if (code == std::errc::no_such_file_or_directory) {
    kind = Kind::NotFound;
  } else if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
    kind = Kind::PermissionDenied;
  } else if (code == std::errc::illegal_byte_sequence) {
    kind = Kind::InvalidData;
  }
  return IoError{kind, SharedString(code.message())};
}

FileError FileError::not_found(std::filesystem::path searched) {
  FileError error = of(Kind::NotFound);
  error.path = std::move(searched);
  return error;
}

FileError FileError::bad_path(RealizeError realize) {
  FileError error = of(Kind::BadPath);
  error.realize = std::move(realize);
  return error;
}

FileError FileError::from_package(PackageError package) {
  FileError error = of(Kind::Package);
  error.package = std::move(package);
  return error;
}

FileError FileError::other(std::optional<SharedString> detail) {
  FileError error = of(Kind::Other);
  error.detail = std::move(detail);
  return error;
}

// The path goes into the result for NotFound alone. Access errors also drop the system's text,
// while the Other results carry it as their detail.
FileError FileError::from_io(const IoError& error, const std::filesystem::path& path) {
  switch (error.kind) {
    case IoError::Kind::NotFound:
      return not_found(path);
    case IoError::Kind::PermissionDenied:
      return access_denied();
    case IoError::Kind::InvalidData:
      // InvalidData covers more than bad UTF-8, so the message text decides; this phrase must
      // match the reader's wording exactly.
      if (error.text.view().find("stream did not contain valid UTF-8") != std::string_view::npos) {
        return invalid_utf8();
      }
      return other(error.text);
    case IoError::Kind::Other:
      return other(error.text);
  }
  return other(error.text);
}

// For BadPath and Package the optional payload is dereferenced unchecked, so these kinds should
// come from bad_path and from_package.
SharedString FileError::fmt() const {
  switch (kind) {
    case Kind::NotFound:
      return fmt::format("file not found (searched at {})", lossy_utf8(path.string()));
    case Kind::AccessDenied:
      return "failed to load file (access denied)";
    case Kind::IsDirectory:
      return "failed to load file (is a directory)";
    case Kind::NotSource:
      return "not a Runel source file";
    case Kind::InvalidUtf8:
      return "file is not valid UTF-8";
    case Kind::BadPath:
      return fmt::format("failed to load file ({})", realize->fmt().view());
    case Kind::Package:
      return package->fmt();
    case Kind::Other:
      return with_detail("failed to load file", detail);
  }
  return {};
}

}  // namespace runel
