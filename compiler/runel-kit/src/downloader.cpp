#include "runel/kit/downloader.h"

#include <limits>

namespace runel::kit {

SharedString DownloadContext::describe() const {
  if (package) return package->fmt();
  return SharedString("package index");
}

Result<std::vector<uint8_t>, IoError> Downloader::fetch_all(const DownloadContext& context, std::string_view url) {
  DownloadStream stream = RUNEL_TRY(this->stream(context, url));
  std::vector<uint8_t> out;
  // An announced length is only a hint: a lying server must not make us reserve gigabytes.
  if (stream.length) out.reserve(static_cast<size_t>(std::min<uint64_t>(*stream.length, uint64_t{128} << 20)));
  uint8_t chunk[64 * 1024];
  while (true) {
    size_t got = RUNEL_TRY(stream.body->read(chunk));
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

}  // namespace runel::kit
