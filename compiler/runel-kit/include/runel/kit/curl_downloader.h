// CurlDownloader: the downloader of the tools, over libcurl.
//
// HTTPS only, with the peer and host checks always on and the system's certificate store; plain
// HTTP is accepted for the loopback addresses alone, so that tests can serve a registry locally.
// Redirects are followed to HTTPS addresses only. A transfer holds the whole body in memory (at
// most 128 MiB) before `stream` hands it out. Safe to use from several threads at once: each
// transfer has its own handle.
#pragma once

#include <cstdint>

#include "runel/kit/downloader.h"

namespace runel::kit {

struct CurlOptions {
  // A transfer slower than one byte per second for this long is given up.
  int64_t stall_seconds = 60;
  int64_t connect_timeout_seconds = 30;
};

class CurlDownloader final : public Downloader {
 public:
  explicit CurlDownloader(CurlOptions options = {});

  Result<DownloadStream, IoError> stream(const DownloadContext& context, std::string_view url) override;
  Result<std::vector<uint8_t>, IoError> fetch_all(const DownloadContext& context, std::string_view url) override;

 private:
  CurlOptions m_options;
};

// The most a package transfer may bring.
inline constexpr uint64_t kMaxDownloadBytes = uint64_t{128} << 20;

}  // namespace runel::kit
