// Downloader: how the package registry's files are fetched, as an interface that tests replace.
//
// A downloader is shared by every thread that resolves packages, so its operations may run at the
// same time. A body reader belongs to the caller that started the transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runel/library/file_error.h"
#include "runel/syntax/package.h"
#include "runel/utils/result.h"

namespace runel::kit {

// What is being fetched, so that a downloader can show progress: the archive of a package, or the
// registry's index when there is no specifier.
struct DownloadContext {
  std::optional<PackageSpec> package;

  static DownloadContext index() { return {}; }
  // "package index", or the specifier.
  SharedString describe() const;
};

// The body of a transfer, read from the front.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Up to `into.size()` bytes; 0 at the end of the body.
  virtual Result<size_t, IoError> read(std::span<uint8_t> into) = 0;
};

struct DownloadStream {
  std::unique_ptr<BodyReader> body;
  // The length the server announced, when it did.
  std::optional<uint64_t> length;
};

class Downloader {
 public:
  virtual ~Downloader() = default;

  // Starts fetching `url`. A missing file is an error of kind NotFound; every other failure is
  // of kind Other, with a text that says what went wrong.
  virtual Result<DownloadStream, IoError> stream(const DownloadContext& context, std::string_view url) = 0;
  // The whole body of `url`: `stream`, read to its end, with the announced length reserved first.
  virtual Result<std::vector<uint8_t>, IoError> fetch_all(const DownloadContext& context, std::string_view url);
};

}  // namespace runel::kit
