// HTTPS transfers with libcurl: https only (redirects too), peer certificate and
// host name always checked.
#include <curl/curl.h>

#include <mutex>

#include "updater.hpp"

namespace fw::update {

namespace {

// Fetches over HTTPS with one curl handle per call, either into a bounded string or piece by piece
// to a callback. Both entry points run global_init, build an Easy and let prepare set the shared
// options, then add their own sink and block in curl_easy_perform. The write callbacks stop a
// transfer by returning 0 and leave the reason in the sink, which is looked at before curl's own
// result code. Calls share nothing here but curl's one-time initialisation.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
  CURL* h = nullptr;
  curl_slist* headers = nullptr;
  // Zeroed so that curl_failure can tell whether curl wrote a message. The handle keeps this
  // address, so the Easy must stay where it is until cleanup.
  char error[CURL_ERROR_SIZE] = {};
  Easy() : h(curl_easy_init()) {}
  ~Easy() {
    if (headers) curl_slist_free_all(headers);
    if (h) curl_easy_cleanup(h);
  }
  // A copy would free the handle and the header list twice.
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
};

std::expected<void, std::string> prepare(Easy& e, const std::string& url, const HttpOptions& opts,
                                         const char* accept) {
  if (!url.starts_with("https://")) return std::unexpected("只允许 https 地址：" + url);
  if (!e.h) return std::unexpected("网络库初始化失败");
  CURL* h = e.h;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Clearing CAPATH as well keeps the system's certificate folder from being consulted next to the
  // given file.
  if (!opts.ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, opts.ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  // Without this curl may use signals for name-lookup timeouts, which does not suit a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, opts.connect_timeout_s);
  // A transfer that stalls for a minute is given up.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  if (!opts.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, opts.user_agent.c_str());
  e.headers = curl_slist_append(e.headers, accept);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, e.headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.error);
  return {};
}

std::string curl_failure(const Easy& e, CURLcode rc) {
  std::string detail = e.error[0] ? e.error : curl_easy_strerror(rc);
  return "网络请求失败：" + detail;
}

long status_of(CURL* h) {
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

std::expected<FetchResult, std::string> https_get(const std::string& url, const HttpOptions& opts,
                                                  std::size_t max_bytes) {
  global_init();
  Easy e;
  if (auto p = prepare(e, url, opts, "Accept: application/json"); !p) return std::unexpected(p.error());
  struct Sink {
    std::string body;
    std::size_t limit;
    bool too_big = false;
  } sink{{}, max_bytes};
  curl_easy_setopt(e.h, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &sink);
  // The plus turns the lambda into a plain function pointer, which the variadic curl_easy_setopt
  // needs.
  curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
    auto* s = static_cast<Sink*>(user);
    // Checked before appending, so the body stays within the limit: with 4,190,000 bytes held and
    // 4,194,304 allowed, a piece of 8,192 is refused.
    if (s->body.size() + n > s->limit) {
      s->too_big = true;
      return 0;
    }
    s->body.append(data, n);
    return n;
  });
  CURLcode rc = curl_easy_perform(e.h);
  // The abort also shows up in rc as a write error, so the clearer cause is taken first.
  if (sink.too_big) return std::unexpected("更新服务的回应过大");
  if (rc != CURLE_OK) return std::unexpected(curl_failure(e, rc));
  // Any status comes back as a result, 404 included; the caller judges it.
  return FetchResult{status_of(e.h), std::move(sink.body)};
}

std::string update_too_large_text() {
  return "更新文件超过 " + std::to_string(kMaxUpdateBytes >> 20) + " MiB 上限";
}

std::expected<void, std::string> https_download(const std::string& url, const HttpOptions& opts,
                                                const OnStart& on_start, const OnPiece& on_piece,
                                                std::uint64_t max_bytes) {
  global_init();
  Easy e;
  if (auto p = prepare(e, url, opts, "Accept: application/octet-stream"); !p) return std::unexpected(p.error());
  struct Sink {
    CURL* h;
    const OnStart& on_start;
    const OnPiece& on_piece;
    std::uint64_t limit;
    std::uint64_t received = 0;
    bool started = false;
    std::string failure;
    // False when the announced length is already over the limit.
    bool start() {
      started = true;
      curl_off_t length = -1;
      curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length >= 0 && static_cast<std::uint64_t>(length) > limit) return false;
      on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
      return true;
    }
  } sink{e.h, on_start, on_piece, max_bytes};
  curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
    auto* s = static_cast<Sink*>(user);
    if (!s->started) {
      // Only the final response's body arrives here; its status decides.
      long status = status_of(s->h);
      if (status < 200 || status >= 300) {
        s->failure = "HTTP " + std::to_string(status);
        return 0;
      }
      if (!s->start()) {
        s->failure = update_too_large_text();
        return 0;
      }
    }
    // Counts the bytes that really arrive, since the length may be unannounced; the piece that
    // crosses the limit is not handed on.
    if ((s->received += n) > s->limit) {
      s->failure = update_too_large_text();
      return 0;
    }
    if (auto r = s->on_piece(std::span<const char>(data, n)); !r) {
      s->failure = r.error();
      return 0;
    }
    return n;
  });
  CURLcode rc = curl_easy_perform(e.h);
  if (!sink.failure.empty()) return std::unexpected(sink.failure);
  if (rc != CURLE_OK) return std::unexpected(curl_failure(e, rc));
  long status = status_of(e.h);
  // An error response with no body does not run the callback, so its status has to be checked here
  // too.
  if (status < 200 || status >= 300) return std::unexpected("HTTP " + std::to_string(status));
  if (!sink.started) sink.start();  // an empty body
  return {};
}

}  // namespace fw::update
