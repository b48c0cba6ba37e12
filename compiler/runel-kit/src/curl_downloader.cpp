/*
 * Downloads a whole body into memory before handing any of it out. `stream` and `fetch_all` both
 * run `transfer`, which sets up a fresh curl handle, collects the body through `write_body`, then
 * checks size, curl's result, HTTP status and length in that order. A stream is thus a reader over
 * a finished buffer, and network faults come from `stream` itself, not from later reads.
 */
#include "runel/kit/curl_downloader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "curl_api.h"

namespace runel::kit {

namespace {

constexpr const char* kCertificates = "/etc/ssl/certs/ca-certificates.crt";

IoError other(std::string text) { return IoError{IoError::Kind::Other, SharedString(std::move(text))}; }

// libcurl's global set-up is thread-safe in the versions we build on, but doing it once up front
// keeps that from mattering.
Result<const CurlApi*, IoError> curl_ready() {
  Result<const CurlApi*, SharedString> api = curl_api();
  if (api.is_err()) return Err(IoError{IoError::Kind::Other, api.release_error()});
  // The first caller runs the set-up while concurrent ones wait. A failure is kept as well: every
  // later download in the process then fails here.
  static const bool ready = (*api)->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return Err(other("failed to initialise the HTTP client"));
  return *api;
}

// Plain HTTP is for tests against a server on this machine, never for a registry elsewhere.
bool is_loopback_http(const CurlApi& curl, const std::string& url) {
  CURLU* parts = curl.url();
  if (parts == nullptr) return false;
  bool loopback = false;
  char* scheme = nullptr;
  char* host = nullptr;
  // curl's own parser splits the address, so a loopback number in the user part or path does not
  // count as the host. An IPv6 host comes back with its brackets; `localhost` by name does not
  // pass.
  if (curl.url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl.url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl.url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    loopback = std::strcmp(scheme, "http") == 0 && (std::strcmp(host, "127.0.0.1") == 0 || std::strcmp(host, "[::1]") == 0);
  }
  // Either string is still null when an earlier step failed; `curl_free` accepts that.
  curl.free(scheme);
  curl.free(host);
  curl.url_cleanup(parts);
  return loopback;
}

struct Sink {
  std::vector<uint8_t> body;
  // Tells the abort made by `write_body` apart from other write errors.
  bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  // Counts the bytes that really arrive, so a body with no announced length is bounded too.
  // Exactly `kMaxDownloadBytes` still passes.
  if (sink->body.size() + n > kMaxDownloadBytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

class BufferReader final : public BodyReader {
 public:
  explicit BufferReader(std::vector<uint8_t> data) : m_data(std::move(data)) {}
  Result<size_t, IoError> read(std::span<uint8_t> into) override {
    // `m_at` never passes the size, so the subtraction cannot wrap. Ten bytes read through a span
    // of four give 4, 4, 2, then 0 at the end.
    size_t n = std::min(into.size(), m_data.size() - m_at);
    std::copy_n(m_data.data() + m_at, n, into.data());
    m_at += n;
    return n;
  }
  std::vector<uint8_t> take() && { return std::move(m_data); }

 private:
  std::vector<uint8_t> m_data;
  size_t m_at = 0;
};

// Owns one easy handle for the length of a transfer; `curl` is null when curl could not make one.
// Copying is deleted because two owners would clean it up twice.
struct Handle {
  explicit Handle(const CurlApi& api) : api(api), curl(api.easy_init()) {}
  ~Handle() {
    if (curl != nullptr) api.easy_cleanup(curl);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  const CurlApi& api;
  CURL* curl;
};

struct Fetched {
  std::vector<uint8_t> body;
  // Empty when the server announced no length.
  std::optional<uint64_t> length;
};

Result<Fetched, IoError> transfer(const CurlOptions& options, std::string_view address) {
  const CurlApi& api = *RUNEL_TRY(curl_ready());
  Handle handle(api);
  if (handle.curl == nullptr) return Err(other("failed to initialise the HTTP client"));
  CURL* curl = handle.curl;
  // A string view need not end in a null byte, which curl's C interface needs.
  std::string url(address);
  char error[CURL_ERROR_SIZE] = {};
  Sink sink;
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // Keeps curl from using signals for timeouts, which would disturb a process with several
  // threads.
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, is_loopback_http(api, url) ? "http,https" : "https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Holds for loopback too: a redirect to plain HTTP is refused even when the first address was
  // allowed to use it.
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_CAINFO, kCertificates);
  // A proxy from the environment has no business with the loopback addresses.
  api.easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost");
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout_seconds));
  // Gives up after `stall_seconds` below one byte per second. There is no limit on total time, so
  // a slow but moving download can finish.
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_seconds));
  api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDownloadBytes));
  api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  api.easy_setopt(curl, CURLOPT_USERAGENT, "runel");

  CURLcode code = api.easy_perform(curl);
  // Must come before the general check: an abort by `write_body` reaches `code` as a mere write
  // error.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return Err(other(fmt::format("download is larger than {} MiB", kMaxDownloadBytes >> 20)));
  }
  if (code != CURLE_OK) return Err(other(error[0] != 0 ? std::string(error) : api.easy_strerror(code)));
  long status = 0;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // HTTP errors do not fail `easy_perform` with these options, so the status is checked here. Only
  // 404 becomes `NotFound`, which lets a caller tell a missing file from a failing server.
  if (status == 404) return Err(IoError{IoError::Kind::NotFound, SharedString("not found (404)")});
  if (status >= 400) return Err(other(fmt::format("server returned HTTP status {}", status)));
  Fetched fetched;
  curl_off_t announced = -1;
  if (api.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
    fetched.length = static_cast<uint64_t>(announced);
    // curl reports a short body itself; this also catches a server that sends more than it said.
    if (*fetched.length != sink.body.size()) {
      return Err(other(fmt::format("received {} of {} announced bytes", sink.body.size(), *fetched.length)));
    }
  }
  fetched.body = std::move(sink.body);
  return fetched;
}

}  // namespace

CurlDownloader::CurlDownloader(CurlOptions options) : m_options(options) {}

Result<DownloadStream, IoError> CurlDownloader::stream(const DownloadContext&, std::string_view url) {
  Fetched fetched = RUNEL_TRY(transfer(m_options, url));
  return DownloadStream{std::make_unique<BufferReader>(std::move(fetched.body)), fetched.length};
}

Result<std::vector<uint8_t>, IoError> CurlDownloader::fetch_all(const DownloadContext&, std::string_view url) {
  Fetched fetched = RUNEL_TRY(transfer(m_options, url));
  return std::move(fetched.body);
}

}  // namespace runel::kit
