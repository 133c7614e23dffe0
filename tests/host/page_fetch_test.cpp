// The import dialog's page fetch against a real server on loopback: schemes,
// redirects and their limit, the size cap, the time limit, nothing of the
// writer's sent, and the body turned into UTF-8 from the charset it names.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fw.hpp"
#include "host.hpp"

namespace {

using velmora::fetch_page_cmd;
using velmora::PageFetchLimits;

// Answers each connection with what `respond` makes of the request's first
// line; keeps every request's head for the test to look at.
class Server {
 public:
  // Binds to loopback with port 0, so the system picks a free port and parallel runs do not
  // collide; getsockname then reads it back for url(). The socket listens before the constructor
  // returns, so a test can connect at once.
  explicit Server(std::function<std::string(const std::string& path)> respond) : respond_(std::move(respond)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 16);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, in the body, when the members declared after thread_ (the stop flag, the mutex
    // and the heads) already exist for serve() to use.
    thread_ = std::thread([this] { serve(); });
  }
  // Sets stop_ before shutting the socket down, which wakes a blocked accept so that serve()
  // returns and the join can finish. After a stalled answer the join waits for the rest of that
  // sleep.
  ~Server() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy made under the lock, because the server thread may still be adding to the list.
  std::vector<std::string> heads() {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  // One connection at a time, one request on each. Every redirect followed therefore arrives as a
  // new connection and adds its own head.
  void serve() {
    while (!stop_) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string head;
      char buf[4096];
      // A head may come in several reads, so it is collected up to the blank line; a client that
      // hangs up early leaves what it had sent.
      while (head.find("\r\n\r\n") == std::string::npos) {
        auto n = read(client, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      {
        // Stored before the answer goes out, so a test that has its result back also finds the
        // request here.
        std::lock_guard lock(mutex_);
        heads_.push_back(head);
      }
      // Takes what stands between the first two spaces: in "GET /moved HTTP/1.1" they are at 3 and
      // 10, which gives the six characters of "/moved".
      auto sp = head.find(' ');
      auto path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      std::string answer = respond_(path);
      if (answer == "stall") {
        // Sends nothing for longer than the test's time limit, then closes the connection.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        close(client);
        continue;
      }
      // One write may take only part of a large answer, such as the 3 MiB bodies below, so it goes
      // on from where the last one stopped.
      for (std::size_t at = 0; at < answer.size();) {
        auto n = write(client, answer.data() + at, answer.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(client);
    }
  }
  // Called on the server thread, not on the test's.
  std::function<std::string(const std::string&)> respond_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> heads_;
};

// Each line in `headers` must bring its own line end, because the blank line that closes the head
// follows directly. The length counts bytes: "<p>正文</p>" is 13, not 9.
std::string http(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers +
         "\r\n" + body;
}

TEST(PageFetch, RefusesEverySchemeButHttpAndHttpsBeforeAnyRequest) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "data:text/html,x", "127.0.0.1/page",
                          "gopher://127.0.0.1/", ""}) {
    auto page = fetch_page_cmd(url);
    ASSERT_FALSE(page) << url;
    // No server runs here, so the exact message shows that the scheme was refused and not that a
    // connection failed.
    EXPECT_EQ(page.error(), velmora::kPageSchemeRefused) << url;
  }
}

TEST(PageFetch, FollowsRedirectsSendsNoCookieAndNamesWhereThePageCameFrom) {
  Server server([](const std::string& path) {
    if (path == "/moved") return http("302 Found", "Location: /final\r\nSet-Cookie: session=secret; Path=/\r\n", "");
    return http("200 OK", "Content-Type: text/html; charset=utf-8\r\n", "<p>正文</p>");
  });
  // The spaces around the address are trimmed before the scheme is checked.
  auto page = fetch_page_cmd("  " + server.url("/moved") + " ");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->url, server.url("/final"));
  EXPECT_EQ(page->text, "<p>正文</p>");
  auto heads = server.heads();
  // One head for /moved and one for /final. The second is the one that could have carried the
  // cookie set by the redirect.
  ASSERT_EQ(heads.size(), 2u);
  for (const auto& head : heads) {
    EXPECT_EQ(head.find("Cookie:"), std::string::npos) << head;
    EXPECT_EQ(head.find("Authorization:"), std::string::npos) << head;
  }
}

TEST(PageFetch, AnErrorStatusIsAResult) {
  Server server([](const std::string&) { return http("404 Not Found", "Content-Type: text/html\r\n", "<p>no</p>"); });
  auto page = fetch_page_cmd(server.url("/x"));
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->status, 404);
}

TEST(PageFetch, StopsAtTheRedirectLimit) {
  Server server([](const std::string& path) {
    // Every path leads to the next number, so the chain has no end and only the limit stops it.
    int n = std::stoi(path.substr(1));
    return http("302 Found", "Location: /" + std::to_string(n + 1) + "\r\n", "");
  });
  // The limits are the size cap in bytes, the time in milliseconds and the number of redirects to
  // follow.
  auto page = fetch_page_cmd(server.url("/0"), PageFetchLimits{1u << 20, 10000, 3});
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().find("跳转太多次"), std::string::npos) << page.error();
  // The first request and three followed redirects, /0 to /3; the answer to /3 asks for a fourth,
  // which is not sent.
  EXPECT_EQ(server.heads().size(), 4u);
}

TEST(PageFetch, RefusesARedirectToAnotherScheme) {
  // The first address passes the scheme check, so the target of a redirect has to be checked as
  // well.
  Server server([](const std::string&) { return http("302 Found", "Location: file:///etc/passwd\r\n", ""); });
  auto page = fetch_page_cmd(server.url("/"));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), velmora::kPageSchemeRefused);
}

TEST(PageFetch, StopsAPageOverTheSizeCap) {
  Server server([](const std::string&) { return http("200 OK", "Content-Type: text/html\r\n", std::string(3u << 20, 'x')); });
  // The body is 3 MiB against a cap of 2 MiB, and the message names the cap, not the size of the
  // page.
  auto page = fetch_page_cmd(server.url("/big"), PageFetchLimits{2u << 20, 10000, 5});
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().find("超过 2 MiB"), std::string::npos) << page.error();
}

TEST(PageFetch, GivesUpOnASiteThatDoesNotAnswerInTime) {
  Server server([](const std::string&) { return std::string("stall"); });
  // Half a second against a server that stays silent for three.
  auto page = fetch_page_cmd(server.url("/slow"), PageFetchLimits{1u << 20, 500, 5});
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().find("没有回应完"), std::string::npos) << page.error();
}

TEST(PageFetch, SendsNoNameOrPasswordFromTheAddress) {
  Server server([](const std::string&) { return http("200 OK", "", "x"); });
  auto address = server.url("/x");
  address.replace(0, 7, "http://user:pass@");
  auto page = fetch_page_cmd(address);
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().find("用户名或密码"), std::string::npos) << page.error();
  // The address is refused outright, not stripped of the name and then fetched, so the server sees
  // no request.
  EXPECT_TRUE(server.heads().empty());
}

TEST(PageText, TurnsTheNamedCharsetIntoUtf8) {
  // "中文" in GBK.
  const std::string gbk = "<p>\xD6\xD0\xCE\xC4</p>";
  EXPECT_EQ(velmora::page_text_as_utf8(gbk, "text/html; charset=GBK"), "<p>中文</p>");
  // The header names no charset here, so the one in the page's meta tag counts. The tag itself is
  // left as written and still says gb2312 after the conversion.
  EXPECT_EQ(velmora::page_text_as_utf8("<meta charset=\"gb2312\"><p>\xD6\xD0\xCE\xC4</p>", "text/html"),
            "<meta charset=\"gb2312\"><p>中文</p>");
  EXPECT_EQ(velmora::page_text_as_utf8("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\xD6\xD0", ""),
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">中");
  // UTF-8 (named or not): bytes that fit no character become U+FFFD.
  EXPECT_EQ(velmora::page_text_as_utf8("a\xFF" "b", "text/html"), "a\xEF\xBF\xBD" "b");
  // A charset the system does not know is read as UTF-8.
  EXPECT_EQ(velmora::page_text_as_utf8("ok", "text/html; charset=x-unknown-42"), "ok");
}

// A picture shown from the web, downloaded for the image tools.
class PictureFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to the literal, because mkdtemp writes the folder's final name
    // over the X's.
    char tmpl[] = "/tmp/velmora-picture-XXXXXX";
    folder_ = mkdtemp(tmpl);
  }
  // Also runs after a failed assertion, so no folder is left behind.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    return names;
  }
  std::string folder_;
};

// The length 16 is given because the bytes contain zeros; without it the string would end after
// the 8-byte signature. The rest is filler, as only the first bytes are looked at.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\1');

TEST_F(PictureFetch, WritesThePictureNamedByItsBytesAfterARedirectAndSendsNothingOfTheWriters) {
  Server server([](const std::string& path) {
    if (path == "/moved") return http("302 Found", "Location: /cdn/pic\r\nSet-Cookie: session=secret; Path=/\r\n", "");
    // No cross-origin headers, and a type that says nothing: the bytes decide.
    return http("200 OK", "Content-Type: application/octet-stream\r\n", kPng);
  });
  auto path = velmora::fetch_picture_cmd(server.url("/moved"), folder_, "velmora-upscale-source-7");
  ASSERT_TRUE(path) << path.error();
  // The ending comes from the bytes: neither the address nor the content type says PNG.
  EXPECT_EQ(*path, folder_ + "/velmora-upscale-source-7.png");
  std::ifstream in(*path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPng);
  EXPECT_EQ(files(), std::vector<std::string>{"velmora-upscale-source-7.png"}) << "no temporary file left";
  for (const auto& head : server.heads()) {
    EXPECT_EQ(head.find("Cookie:"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept: image/"), std::string::npos) << head;
  }
}

TEST_F(PictureFetch, RefusesWhatIsNoPictureAndWritesNothing) {
  Server server([](const std::string& path) {
    if (path == "/gone") return http("404 Not Found", "Content-Type: image/png\r\n", kPng);
    if (path == "/page") return http("200 OK", "Content-Type: text/html; charset=utf-8\r\n", "<p>图片不见了</p>");
    return http("200 OK", "Content-Type: image/png\r\n", std::string(3u << 20, 'x'));
  });
  // /gone sends real PNG bytes and is still refused for its status, unlike a page fetch, where a
  // 404 is a result. The bad names could reach outside the folder or hide the file, and are
  // refused as they stand, not repaired.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {server.url("/gone"), "a", "图片地址回应 404，没有下载"},
      {server.url("/page"), "a", "这个地址回的不是图片（text/html; charset=utf-8），没有下载"},
      {"file:///etc/passwd", "a", std::string(velmora::kPageSchemeRefused)},
      {server.url("/ok"), "../escape", "图片的文件名不对：../escape"},
      {server.url("/ok"), "a/b", "图片的文件名不对：a/b"},
      {server.url("/ok"), ".hidden", "图片的文件名不对：.hidden"},
  };
  for (const auto& [url, stem, message] : cases) {
    auto path = velmora::fetch_picture_cmd(url, folder_, stem);
    ASSERT_FALSE(path) << url << " " << stem;
    EXPECT_EQ(path.error(), message) << url << " " << stem;
  }
  auto big = velmora::fetch_picture_cmd(server.url("/big"), folder_, "a", PageFetchLimits{2u << 20, 10000, 5});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "图片超过 2 MiB，没有下载");
  // Covers the oversized picture too: no partial file stays behind.
  EXPECT_TRUE(files().empty());
  // These are /gone, /page and /big; the file: address and the three bad names are refused before
  // anything is sent.
  EXPECT_EQ(server.heads().size(), 3u) << "a bad name sends no request";
}

TEST(PictureExtension, NamesPicturesByTheirFirstBytes) {
  EXPECT_EQ(velmora::picture_extension(kPng), "png");
  EXPECT_EQ(velmora::picture_extension("\xFF\xD8\xFF\xE0xx"), "jpg");
  EXPECT_EQ(velmora::picture_extension("GIF89a.."), "gif");
  // The WEBP mark sits at offset 8, after RIFF and a four-byte size; RIFF alone also begins other
  // kinds of file.
  EXPECT_EQ(velmora::picture_extension(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "webp");
  // The literal is split because the "f" of ftyp would otherwise be read as another hex digit of
  // \x1c.
  EXPECT_EQ(velmora::picture_extension(std::string("\0\0\0\x1c" "ftypavif", 12)), "avif");
  // The two letters are backed up by the header size at offset 14 (2 + 12), here 0x28 or 40. The
  // text in the next case also begins with BM and is longer than this sample, but has no such size
  // there.
  EXPECT_EQ(velmora::picture_extension(std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(16, '\0')), "bmp");
  EXPECT_EQ(velmora::picture_extension("BMW fans' page, long enough to be a header"), "");
  EXPECT_EQ(velmora::picture_extension("<html>"), "");
  EXPECT_EQ(velmora::picture_extension(""), "");
}

TEST(ClipboardHtml, ReadsUtf8AndUtf16WithAByteOrderMark) {
  EXPECT_EQ(fw::clipboard_html_text("<b>粗</b>"), "<b>粗</b>");
  EXPECT_EQ(fw::clipboard_html_text("\xEF\xBB\xBF<b>x</b>"), "<b>x</b>");
  // FF FE means the low byte comes first; FE FF in the next case means the high byte does. The
  // mark itself is dropped from the text.
  EXPECT_EQ(fw::clipboard_html_text(std::string("\xFF\xFE<\0b\0>\0", 8)), "<b>");
  EXPECT_EQ(fw::clipboard_html_text(std::string("\xFE\xFF\0<\0i\0>", 8)), "<i>");
  // Zero bytes at the end are cut off, so a terminator does not become part of the HTML.
  EXPECT_EQ(fw::clipboard_html_text(std::string("<p>x</p>\0\0", 10)), "<p>x</p>");
  EXPECT_EQ(fw::clipboard_html_text("a\xFF"), "a\xEF\xBF\xBD");
}

// The name a print to a file is offered under: a base name, never a path.
TEST(PrintFileName, IsABaseNameOfTheArticle) {
  // Slashes, backslashes, line breaks and tabs become spaces and the ends are trimmed, so "../.."
  // turns into ".. .." and can no longer climb folders. A bare ".." or a blank name gives an empty
  // string.
  const std::pair<std::string, std::string> cases[] = {
      {"交付检查", "交付检查"},
      {"  年终/总结\\2026  ", "年终 总结 2026"},
      {"a\nb\tc", "a b c"},
      {"../..", ".. .."},
      {"..", ""},
      {"   ", ""},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& [given, offered] : cases) EXPECT_EQ(fw::print_file_name(given), offered) << given;
  // Cut at 200 bytes without splitting a character: 66 three-byte characters.
  EXPECT_EQ(fw::print_file_name(std::string(300, 'x')).size(), 200u);
  // The 100 characters take 300 bytes. The 67th would end at byte 201, past the limit, so the cut
  // falls back to 198.
  EXPECT_EQ(fw::print_file_name([] {
              std::string s;
              for (int i = 0; i < 100; ++i) s += "字";
              return s;
            }()).size(),
            198u);
}

}  // namespace
