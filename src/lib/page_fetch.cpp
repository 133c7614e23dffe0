// The import dialog's page fetch, and the download of a picture the page
// shows from the web, made by the host: a read from inside the web view is
// refused by every site that sends no cross-origin headers.
// One GET of an http or https address, redirects followed (at most five, and
// only to http or https), a size cap, a time limit, and nothing of the
// writer's sent: no cookies, no stored credentials, no user name or password
// in the address. A page comes back as UTF-8 text, converted from the
// charset the response or the page names; a picture as a file.
#include <curl/curl.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "host.hpp"

namespace velmora {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value after "charset=" in a header or a meta tag's text, without quotes.
std::string charset_in(std::string_view text) {
  const std::string low = lower(text);
  auto at = low.find("charset=");
  if (at == std::string::npos) return {};
  at += 8;
  while (at < low.size() && (low[at] == '"' || low[at] == '\'' || low[at] == ' ')) ++at;
  auto end = at;
  while (end < low.size() && (std::isalnum(static_cast<unsigned char>(low[end])) || low[end] == '-' || low[end] == '_' ||
                              low[end] == ':' || low[end] == '.'))
    ++end;
  return low.substr(at, end - at);
}

struct Sink {
  std::string body;
  std::size_t limit;
  bool too_big = false;
};

size_t on_body(char* data, size_t, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  if (s->body.size() + n > s->limit) {
    s->too_big = true;
    return 0;
  }
  s->body.append(data, n);
  return n;
}

}  // namespace

std::string page_text_as_utf8(std::string_view body, std::string_view content_type) {
  std::string charset = charset_in(content_type);
  // A page that names its charset only in a meta tag names it near the top.
  if (charset.empty()) {
    const std::string head = lower(body.substr(0, std::min<std::size_t>(body.size(), 4096)));
    for (auto at = head.find("<meta"); at != std::string::npos && charset.empty(); at = head.find("<meta", at + 5)) {
      auto end = head.find('>', at);
      charset = charset_in(std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
  }
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") return lossy_utf8(body);
  // GB2312 pages are written in its superset as a rule.
  if (charset == "gb2312" || charset == "gbk" || charset == "x-gbk") charset = "gb18030";
  gsize written = 0;
  GError* error = nullptr;
  gchar* converted = g_convert_with_fallback(body.data(), static_cast<gssize>(body.size()), "UTF-8", charset.c_str(),
                                             "\xEF\xBF\xBD", nullptr, &written, &error);
  if (!converted) {
    if (error) g_error_free(error);
    return lossy_utf8(body);
  }
  std::string out(converted, written);
  g_free(converted);
  return lossy_utf8(out);
}

namespace {

// What the writer is told about one kind of transfer: a page to import or a
// picture to download.
struct Wording {
  std::string_view what;         // "网页"
  std::string_view outcome;      // "没有导入"
  std::string_view unreachable;  // "抓不到这个网页："
  const char* accept;
};

constexpr Wording kPageWording{"网页", "没有导入", "抓不到这个网页：", "Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.5"};
constexpr Wording kPictureWording{"图片", "没有下载", "下载不了这张图：", "Accept: image/*,*/*;q=0.5"};

struct Transfer {
  long status = 0;
  std::string url;
  std::string content_type;
  std::string body;
};

// One GET of an http or https address, with the limits and nothing of the
// writer's; a response of any status is a result.
std::expected<Transfer, std::string> http_get(std::string_view address, const PageFetchLimits& limits, const Wording& words) {
  const std::string url(trimmed(address));
  const std::string low = lower(url);
  if (!low.starts_with("http://") && !low.starts_with("https://")) return std::unexpected(std::string(kPageSchemeRefused));
  global_init();
  CURL* h = curl_easy_init();
  if (!h) return std::unexpected("网络库初始化失败");
  char error[CURL_ERROR_SIZE] = {};
  Sink sink{{}, limits.max_bytes};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.max_redirects));
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  // Nothing of the writer's: no cookie engine (curl keeps none unless told),
  // no .netrc, no name or password taken from the address.
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(h, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.timeout_ms));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout_ms));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0 (X11; Linux x86_64) Velmora");
  curl_slist* headers = curl_slist_append(nullptr, words.accept);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
  char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  Transfer got{status, effective ? effective : url, type ? type : "", {}};
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);

  const std::string what(words.what);
  const std::string outcome(words.outcome);
  if (sink.too_big) return std::unexpected(what + "超过 " + std::to_string(limits.max_bytes >> 20) + " MiB，" + outcome);
  if (rc == CURLE_OPERATION_TIMEDOUT)
    return std::unexpected(what + " " + std::to_string(limits.timeout_ms / 1000) + " 秒内没有回应完，" + outcome);
  if (rc == CURLE_TOO_MANY_REDIRECTS)
    return std::unexpected(what + "跳转太多次（超过 " + std::to_string(limits.max_redirects) + " 次），" + outcome);
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) return std::unexpected(std::string(kPageSchemeRefused));
  if (rc == CURLE_LOGIN_DENIED) return std::unexpected("网址里带着用户名或密码，没有发出请求");
  if (rc != CURLE_OK) return std::unexpected(std::string(words.unreachable) + (error[0] ? error : curl_easy_strerror(rc)));
  got.body = std::move(sink.body);
  return got;
}

}  // namespace

std::expected<PageFetch, std::string> fetch_page_cmd(std::string_view address, const PageFetchLimits& limits) {
  auto got = http_get(address, limits, kPageWording);
  if (!got) return std::unexpected(got.error());
  return PageFetch{got->status, std::move(got->url), got->content_type, page_text_as_utf8(got->body, got->content_type)};
}

std::string_view picture_extension(std::string_view bytes) {
  auto starts = [&](std::string_view magic, std::size_t at = 0) { return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n")) return "png";
  if (starts("\xff\xd8\xff")) return "jpg";
  if (starts("GIF87a") || starts("GIF89a")) return "gif";
  if (starts("RIFF") && starts("WEBP", 8)) return "webp";
  // "BM" and the size of a known info header: two letters alone start many texts.
  if (starts("BM") && bytes.size() >= 26 && bytes.substr(15, 3) == std::string_view("\0\0\0", 3)) {
    const auto info = static_cast<unsigned char>(bytes[14]);
    if (info == 12 || info == 40 || info == 52 || info == 56 || info == 108 || info == 124) return "bmp";
  }
  if (starts("ftypavif", 4) || starts("ftypavis", 4)) return "avif";
  return {};
}

std::expected<std::string, std::string> fetch_picture_cmd(std::string_view address, const std::string& folder, std::string_view stem,
                                                          const PageFetchLimits& limits) {
  const bool plain_name = !stem.empty() && stem.front() != '.' && std::ranges::all_of(stem, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
  if (!plain_name) return std::unexpected("图片的文件名不对：" + lossy_utf8(stem));
  auto got = http_get(address, limits, kPictureWording);
  if (!got) return std::unexpected(got.error());
  if (got->status < 200 || got->status > 299)
    return std::unexpected("图片地址回应 " + std::to_string(got->status) + "，没有下载");
  // Named by what the bytes are, not by what the server calls them: a page
  // of "not found" sent with status 200 is no picture to upscale.
  const std::string_view extension = picture_extension(got->body);
  if (extension.empty()) {
    const std::string type = lossy_utf8(trimmed(got->content_type));
    return std::unexpected("这个地址回的不是图片（" + (type.empty() ? std::string("未知类型") : type) + "），没有下载");
  }
  const std::string path = folder + (folder.ends_with('/') ? "" : "/") + std::string(stem) + "." + std::string(extension);
  if (auto saved = write_bytes_file_cmd(path, got->body); !saved) return std::unexpected(saved.error());
  return path;
}

}  // namespace velmora
