/*
 * Runs the document commands against real files in temporary folders: reading text, saving text or
 * bytes, decoding base64, finding the home folder and repairing broken UTF-8. The save tests look
 * beyond the returned result to the bytes, file types, permission bits and folder listing, so that
 * a damaged target or a leftover temporary file shows. Calls that might block on a FIFO go through
 * a helper with a time limit. Several tests change the umask, the working directory or the
 * environment, which belong to the whole process, so they must not run at the same time in one
 * process.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host.hpp"
#include "support.hpp"

namespace fs = std::filesystem;

namespace {

using test::Answer;
using test::call;
using test::TempDir;

void put(const std::string& path, std::string_view bytes) { test::write_file(path, bytes); }
std::string get(const std::string& path) { return test::read_file(path); }



// What the folder holds besides the names given: a leftover temporary file shows here.
std::vector<std::string> entries(const fs::path& dir) {
  // Hidden files are listed too, since the iterator leaves out just "." and "..".
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to allow comparison with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string temp_name(std::string_view tmpl) {
  // Puts the process id in place of "{}": with id 42, "a{}b" becomes "a42b". The writer runs in
  // this same process, so the test can plant something under the very name the writer will use. A
  // template without "{}" makes replace throw.
  std::string s(tmpl);
  return s.replace(s.find("{}"), 2, std::to_string(::getpid()));
}

// A Unix socket bound at `path`; the descriptor stays open for the test's life.
int bind_socket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address field is short and fixed in size. snprintf keeps the terminator and cuts a longer
  // path, so the temporary folder's path has to stay short.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// Runs `fn` on a thread and gives it two seconds. One that blocks on a FIFO
// is released by opening the FIFO's other end, so a failing test ends.
template <class F>
auto within_two_seconds(F fn, const std::vector<std::string>& fifos) {
  // The async policy forces a real thread. A deferred task would start just at get(), and the wait
  // would never report it as ready.
  auto done = std::async(std::launch::async, fn);
  bool in_time = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  if (!in_time)
    for (const auto& f : fifos) {
      // On Linux, opening a FIFO for both reading and writing does not block and stands in for the
      // missing end, so an open waiting on either side can go on.
      int fd = ::open(f.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  // The verdict was taken before the release, so a late finish still counts as too slow. get()
  // waits for the thread to end and rethrows what it threw.
  return std::pair{in_time, done.get()};
}

mode_t mode_of(const std::string& path) {
  // Zeroed first, so a path that cannot be examined gives mode 0 and fails the comparison. A link
  // is followed to its target.
  struct stat st{};
  ::stat(path.c_str(), &st);
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
  return st.st_mode & 07777;
}


}  // namespace

TEST(ReadTextFile, AnswersTextNullOrTheReadError) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  // Three outcomes are told apart: text, null for a file that is absent or not UTF-8, and an error
  // for a path that exists but cannot be read.
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: the file is not created
    std::expected<std::optional<std::string>, std::string> want;
  };
  const std::string folder = dir / "folder";
  // One leading signature is removed and no more: the doubly signed file keeps its second one, and
  // a signature after the first character is ordinary text. Surrogates, overlong forms and a
  // sequence cut short count as not UTF-8.
  const Case cases[] = {
      {"plain.md", "# 标题\r\nline\n", std::optional<std::string>("# 标题\r\nline\n")},
      {"empty.md", "", std::optional<std::string>("")},
      {"bom.md", "\xEF\xBB\xBFtext", std::optional<std::string>("text")},
      {"only-bom.md", "\xEF\xBB\xBF", std::optional<std::string>("")},
      {"double-bom.md", "\xEF\xBB\xBF\xEF\xBB\xBFx", std::optional<std::string>("\xEF\xBB\xBFx")},
      {"bom-later.md", "a\xEF\xBB\xBF", std::optional<std::string>("a\xEF\xBB\xBF")},
      {"ff.md", "\xFF", std::optional<std::string>()},
      {"surrogate.md", "\xED\xA0\x80", std::optional<std::string>()},
      {"overlong.md", "\xC0\xAF", std::optional<std::string>()},
      {"cut.md", "ok \xE4\xB8", std::optional<std::string>()},
      {"missing.md", std::nullopt, std::optional<std::string>()},
      {"no-such-folder/missing.md", std::nullopt, std::optional<std::string>()},
      {"plain.md/below.md", std::nullopt, std::optional<std::string>()},  // a file where a folder should be
      {"folder", std::nullopt, std::unexpected("读取 " + folder + " 失败：Is a directory (os error 21)")},
  };
  // All files are created before the first read, because the row "plain.md/below.md" needs
  // plain.md to be there as a regular file.
  for (const auto& c : cases)
    if (c.bytes) put(dir / c.name, *c.bytes);
  for (const auto& c : cases) EXPECT_EQ(velmora::read_text_file_cmd(dir / c.name), c.want) << c.name;
}

TEST(ReadTextFile, RefusesAtOnceWhatHasNoEndOrIsTooLarge) {
  TempDir dir;
  // The last name is a link to the FIFO, which shows that the check looks at what a link leads to.
  const std::string fifo = dir / "pipe.md", sock = dir / "sock.md", sparse = dir / "huge.md",
                    over = dir / "over.md", at_limit_link = dir / "link-to-pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), at_limit_link.c_str()), 0);
  int sock_fd = bind_socket(sock);
  // Sparse: sizes on paper, no blocks on disk.
  ASSERT_EQ(::truncate((put(sparse, ""), sparse).c_str(), 5ll << 30), 0);
  // The comma expression creates the empty file first, as truncate needs an existing one, and then
  // yields its path. One byte over the limit is the smallest size that must be refused.
  ASSERT_EQ(::truncate((put(over, ""), over).c_str(), static_cast<off_t>(velmora::kMaxReadBytes) + 1), 0);
  put(dir / "plain.md", "text");
  auto err = [](const std::string& path, std::string_view why) {
    return std::expected<std::optional<std::string>, std::string>(
        std::unexpected("读取 " + path + " 失败：" + std::string(why)));
  };
  struct Case {
    std::string path;
    std::expected<std::optional<std::string>, std::string> want;
  };
  // The NUL is added as a one-character std::string, because a plain literal would end at it and
  // the path would lose its tail.
  const std::string nul_path = (dir / "plain.md") + std::string(1, '\0') + ".md";
  const Case cases[] = {
      {fifo, err(fifo, "不是普通文件")},
      {at_limit_link, err(at_limit_link, "不是普通文件")},
      {sock, err(sock, "不是普通文件")},  // opening a socket fails: its own error
      {"/dev/zero", err("/dev/zero", "不是普通文件")},
      {sparse, err(sparse, "文件超过 512 MiB，无法读入")},
      {over, err(over, "文件超过 512 MiB，无法读入")},
      // Cut at the NUL this would read plain.md.
      {nul_path, err(nul_path, "路径里有空字符")},
  };
  for (const auto& c : cases) {
    // One FIFO is enough to release both the direct row and the linked one, since the link leads
    // to the same FIFO.
    auto [in_time, got] = within_two_seconds([&] { return velmora::read_text_file_cmd(c.path); }, {fifo});
    EXPECT_TRUE(in_time) << c.path;
    // The text after the prefix comes from the failed open, so this row is checked by its prefix
    // and the table's value for it is not compared.
    if (c.path == sock) {
      ASSERT_FALSE(got.has_value());
      EXPECT_TRUE(got.error().starts_with("读取 " + sock + " 失败：")) << got.error();
    } else {
      EXPECT_EQ(got, c.want) << c.path;
    }
  }
  ::close(sock_fd);
}

TEST(Save, NeverReplacesWhatIsNotARegularFile) {
  TempDir dir;
  const std::string fifo = dir / "pipe.md", link = dir / "link.md", sock = dir / "sock.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The target is relative, so it is resolved from the folder that holds the link.
  ASSERT_EQ(::symlink("pipe.md", link.c_str()), 0);
  int sock_fd = bind_socket(sock);
  put(dir / "kept.md", "old");
  const std::string nul_path = (dir / "kept.md") + std::string(1, '\0') + "x";
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {fifo, "保存 " + fifo + " 失败：不是普通文件"},
      {link, "保存 " + link + " 失败：不是普通文件"},
      {sock, "保存 " + sock + " 失败：不是普通文件"},
      // Cut at the NUL this would replace kept.md.
      {nul_path, "保存 " + nul_path + " 失败：路径里有空字符"},
  };
  for (const auto& c : cases) {
    // Opening a FIFO for writing blocks until a reader appears, so a writer that opened the target
    // before checking its type would be caught by the time limit.
    auto [in_time, got] = within_two_seconds([&] { return velmora::write_text_file_cmd(c.path, "new"); }, {fifo});
    EXPECT_TRUE(in_time) << c.path;
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_EQ(got.error(), c.want);
  }
  // lstat reports on the name itself. With stat the link would look like the FIFO behind it, and a
  // link replaced by something else could go unnoticed.
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(sock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(get(dir / "kept.md"), "old");
  // The exact listing shows that the refusals left no temporary file behind.
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"kept.md", "link.md", "pipe.md", "sock.md"}));
  ::close(sock_fd);
}

TEST(Base64, DecodesLenientlyAndRefusesForeignBytes) {
  std::string wrapped, plain;
  // The 36 characters decode to 27 bytes; a hundred copies make 3600 characters, enough for many
  // wrapped lines.
  for (int i = 0; i < 100; ++i) plain += "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu";
  // Lines of 76 characters ending in CR LF, as mail encoders write them: 47 full lines and a last
  // one of 28.
  for (std::size_t i = 0; i < plain.size(); i += 76) wrapped += plain.substr(i, 76) + "\r\n";
  const std::string refused = "base64 里有非法字符";
  struct Case {
    std::string text;
    std::expected<std::string, std::string> want;
  };
  // Characters carry six bits each, and bits that do not fill a byte are dropped: "QQ" has 12 bits
  // and gives "A", "Q" has 6 and gives nothing. Padding is skipped and does not end the data, so
  // "QQ==QQ==" reads as "QQQQ", 24 bits, which are 41 04 10. CR and LF are skipped as well, but a
  // space, a tab and the URL alphabet's "-" and "_" are refused.
  const Case cases[] = {
      {"QQ==", std::string("A")},
      {"QQ", std::string("A")},
      {"Q", std::string()},
      {"", std::string()},
      {"QQ==QQ==", std::string("\x41\x04\x10", 3)},
      {"TWFu", std::string("Man")},
      {"TW\nFu\r", std::string("Man")},
      {"+/+/", std::string("\xFB\xFF\xBF")},
      {"AAAA", std::string(3, '\0')},
      {wrapped, *velmora::decode_base64(plain)},
      {"QQ ==", std::unexpected(refused)},
      {"QQ\t", std::unexpected(refused)},
      {"-_-_", std::unexpected(refused)},
      {"QQ\xC3\xA9", std::unexpected(refused)},
      {std::string("Q\0Q", 3), std::unexpected(refused)},
  };
  for (const auto& c : cases) EXPECT_EQ(velmora::decode_base64(c.text), c.want) << c.text;
  // Ties the long sample to known text. The wrapped row compares the decoder with itself, so on
  // its own it would miss an error common to both.
  EXPECT_EQ(velmora::decode_base64(plain)->substr(0, 20), "Many hands make ligh");
}

// Each case prepares the folder, saves, and states what the folder holds afterwards.
TEST(Save, ReplacesTheTargetWholeOrLeavesItAsItWas) {
  // The steps are functions because each case gets its own folder, whose path is not known when
  // the table is built.
  struct Case {
    const char* name;
    std::function<std::string(TempDir&)> prepare;  // answers the path to save to
    std::string content;
    std::function<std::string(TempDir&)> error;  // empty: success
    std::function<void(TempDir&)> check;
  };
  const Case cases[] = {
      {"new file",
       [](TempDir& d) { return d / "new.md"; },
       "新的内容\n", nullptr,
       [](TempDir& d) {
         EXPECT_EQ(get(d / "new.md"), "新的内容\n");
         EXPECT_EQ(entries(d.path), std::vector<std::string>{"new.md"});
       }},
      {"overwrite keeps the permission bits",
       [](TempDir& d) {
         // The old text is longer than the new one, so writing over it without truncating would
         // leave a visible tail.
         put(d / "doc.md", "old content that is longer");
         ::chmod((d / "doc.md").c_str(), 0600);
         return d / "doc.md";
       },
       "new", nullptr,
       [](TempDir& d) {
         EXPECT_EQ(get(d / "doc.md"), "new");
         EXPECT_EQ(mode_of(d / "doc.md"), 0600u);
         EXPECT_EQ(entries(d.path), std::vector<std::string>{"doc.md"});
       }},
      {"a group-writable file stays so whatever the umask",
       [](TempDir& d) {
         // The mode is set with chmod after the file is written, because the umask would otherwise
         // take bits away. The loop runs under umask 077, where a file created with 0664 comes out
         // as 0600, so the expected 0664 needs the mode to be set explicitly.
         put(d / "shared.md", "x");
         ::chmod((d / "shared.md").c_str(), 0664);
         return d / "shared.md";
       },
       "y", nullptr, [](TempDir& d) { EXPECT_EQ(mode_of(d / "shared.md"), 0664u); }},
      {"a link is followed and kept",
       [](TempDir& d) {
         ::mkdir((d / "real").c_str(), 0755);
         put(d / "real/doc.md", "old");
         ::symlink("real/doc.md", (d / "link.md").c_str());
         return d / "link.md";
       },
       "through the link", nullptr,
       [](TempDir& d) {
         EXPECT_EQ(fs::read_symlink(d / "link.md"), "real/doc.md");
         EXPECT_EQ(get(d / "real/doc.md"), "through the link");
         EXPECT_EQ(entries(d.path / "real"), std::vector<std::string>{"doc.md"});
       }},
      {"a link to a file not yet there creates the file",
       [](TempDir& d) {
         ::symlink((d / "later.md").c_str(), (d / "dangling.md").c_str());
         return d / "dangling.md";
       },
       "now", nullptr,
       [](TempDir& d) {
         // The link stays a link, and the file appears at the place it points to.
         EXPECT_TRUE(fs::is_symlink(d / "dangling.md"));
         EXPECT_EQ(get(d / "later.md"), "now");
       }},
      {"a link planted under the temporary name is not written through",
       [](TempDir& d) {
         // Opening the temporary name in the ordinary way would follow this link and overwrite the
         // victim. The listing afterwards shows that the planted name is gone as well.
         put(d / "victim", "keep me");
         ::symlink((d / "victim").c_str(), (d / temp_name(velmora::kTextTempTemplate)).c_str());
         return d / "doc.md";
       },
       "content", nullptr,
       [](TempDir& d) {
         EXPECT_EQ(get(d / "victim"), "keep me");
         EXPECT_EQ(get(d / "doc.md"), "content");
         EXPECT_EQ(entries(d.path), (std::vector<std::string>{"doc.md", "victim"}));
       }},
      {"a hard link planted under the temporary name is not written through",
       [](TempDir& d) {
         // A hard link is a regular file that shares its data with the victim, so refusing
         // symbolic links would not be enough: truncating the existing name would empty the
         // victim.
         put(d / "victim", "keep me");
         ::link((d / "victim").c_str(), (d / temp_name(velmora::kTextTempTemplate)).c_str());
         return d / "doc.md";
       },
       "content", nullptr,
       [](TempDir& d) {
         EXPECT_EQ(get(d / "victim"), "keep me");
         EXPECT_EQ(entries(d.path), (std::vector<std::string>{"doc.md", "victim"}));
       }},
      {"a read-only target is refused",
       [](TempDir& d) {
         // A rename asks for write permission on the folder and not on the target, so it would
         // replace a read-only file. The refusal therefore needs a check of the target itself.
         put(d / "ro.md", "protected");
         ::chmod((d / "ro.md").c_str(), 0444);
         return d / "ro.md";
       },
       "new", [](TempDir& d) { return "保存 " + (d / "ro.md") + " 失败：Permission denied (os error 13)"; },
       [](TempDir& d) {
         EXPECT_EQ(get(d / "ro.md"), "protected");
         EXPECT_EQ(entries(d.path), std::vector<std::string>{"ro.md"});
       }},
      {"a failing rename leaves the target and no temporary file",
       [](TempDir& d) {
         ::mkdir((d / "taken").c_str(), 0755);
         // The folder is not empty, so its content can prove that it was left alone. A regular
         // file cannot be renamed over a folder, which is where the message comes from.
         put(d / "taken/inside", "x");
         return d / "taken";
       },
       "new", [](TempDir& d) { return "保存 " + (d / "taken") + " 失败：Is a directory (os error 21)"; },
       [](TempDir& d) {
         EXPECT_EQ(get(d / "taken/inside"), "x");
         EXPECT_EQ(entries(d.path), std::vector<std::string>{"taken"});
       }},
      {"a missing folder fails on the temporary file",
       [](TempDir& d) { return d / "absent/doc.md"; },
       "new", [](TempDir&) { return std::string("写入临时文件失败：No such file or directory (os error 2)"); },
       [](TempDir& d) { EXPECT_TRUE(entries(d.path).empty()); }},
  };
  ::umask(077);
  // The strict umask set just before holds for the whole loop and is put back after it, so a
  // permission case cannot pass merely because the default happened to fit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = c.prepare(dir);
    auto r = velmora::write_text_file_cmd(path, c.content);
    // An empty std::function tests false, so a null in the table selects the success branch.
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error(dir));
    } else {
      // The conditional keeps error() from being called on a success, where it is undefined.
      EXPECT_TRUE(r) << (r ? "" : r.error());
    }
    // The folder is inspected after failures too, since a refused save must leave it as it was.
    c.check(dir);
  }
  ::umask(022);
}

// Reading takes a UTF-8 signature off; saving the text back over the file
// puts it back, so a round trip through the editor changes only what was typed.
TEST(Save, TextKeepsTheSignatureOfTheFileItReplaces) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: a new file
    std::string after;                  // the file once its text, with "z" typed, is saved
  };
  // In the row signed twice, reading removes one signature and the text keeps the other; saving
  // puts one back, so both are there again before "xz". In the row with two bytes the content is
  // not UTF-8, so it reads as null, the text starts empty and the file ends as "z".
  const Case cases[] = {
      {"signed, CR LF", "\xEF\xBB\xBF# 标题\r\n", "\xEF\xBB\xBF# 标题\r\nz"},
      {"only the signature", "\xEF\xBB\xBF", "\xEF\xBB\xBFz"},
      {"signed twice", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBF\xEF\xBB\xBFxz"},
      {"unsigned", "# 标题\n", "# 标题\nz"},
      {"a signature's first two bytes are not one", "\xEF\xBB", "z"},
      {"a new file gets none", std::nullopt, "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "doc.md";
    // Stays empty for a new file, so the saved text is just "z".
    std::string text;
    if (c.before) {
      put(path, *c.before);
      // Text that is not UTF-8 reads as none: the editor starts empty.
      auto read = velmora::read_text_file_cmd(path);
      ASSERT_TRUE(read) << read.error();
      text = read->value_or("");
    }
    ASSERT_TRUE(velmora::write_text_file_cmd(path, text + "z"));
    EXPECT_EQ(get(path), c.after);
  }
  // Bytes are written as given: a picture saved over a signed file is the picture.
  TempDir dir;
  // The old file carries a signature on purpose: a byte save that kept it, as the text save does,
  // would put three foreign bytes before the picture.
  put(dir / "a.png", "\xEF\xBB\xBFold");
  ASSERT_TRUE(velmora::write_bytes_file_cmd(dir / "a.png", "\x89PNG"));
  EXPECT_EQ(get(dir / "a.png"), "\x89PNG");
}

TEST(Save, BareFileNameLandsInTheWorkingDirectory) {
  TempDir dir;
  // The working directory belongs to the whole process. It is put back before the assertion, which
  // may leave the test early, and before the temporary folder goes away.
  auto before = fs::current_path();
  fs::current_path(dir.path);
  // The name has no folder part, so the writer has to treat the missing parent as the current
  // directory when it places its temporary file.
  auto r = velmora::write_text_file_cmd("bare.md", "here");
  fs::current_path(before);
  ASSERT_TRUE(r);
  EXPECT_EQ(get(dir / "bare.md"), "here");
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"bare.md"});
}

// The rename has put the new text under the name; only the folder's entry
// could not be made durable. The writer must hear that the save happened.
TEST(Save, FolderThatCannotBeSyncedStillCountsAsSaved) {
  TempDir dir;
  put(dir / "doc.md", "old");
  // The third argument stands in for the folder sync and returns an errno value, with 0 for
  // success, so a disk failure can be tested without a failing disk.
  auto failing_sync = [](const std::string&) { return EIO; };
  auto r = velmora::write_text_file_cmd(dir / "doc.md", "new", failing_sync);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->has_value());
  // The result has two layers: the outer one says whether the save happened, the inner one holds
  // an optional warning. The first star opens the outer, the second the inner.
  EXPECT_EQ(**r, "文件夹没能同步到磁盘（Input/output error (os error 5)），突然断电的话这次保存可能会丢");
  EXPECT_EQ(get(dir / "doc.md"), "new");
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"doc.md"});

  auto clean = velmora::write_text_file_cmd(dir / "doc.md", "newer", [](const std::string&) { return 0; });
  ASSERT_TRUE(clean);
  // A successful sync leaves the inner layer empty, so a caller that finds text there has
  // something to show the user.
  EXPECT_FALSE(clean->has_value());
  EXPECT_EQ(get(dir / "doc.md"), "newer");
}

TEST(Commands, DocumentCommandsThroughTheTable) {
  TempDir dir;
  put(dir / "doc.md", "old");
  struct Case {
    const char* cmd;
    fw::json args;
    bool ok;
    fw::json body;
    std::string doc_after;  // doc.md afterwards
  };
  const std::string doc = dir / "doc.md";
  // The rows share one file and run in order, so each expected content builds on the row before.
  // Refused calls leave "old"; then "aGk=" writes "hi", empty base64 empties the file, and the
  // last row writes "é".
  const Case cases[] = {
      {"read_text_file_cmd", fw::json::object(), false,
       "invalid args `path` for command `read_text_file_cmd`: command read_text_file_cmd missing required key path",
       "old"},
      {"read_text_file_cmd", {{"path", doc}}, true, "old", "old"},
      {"read_text_file_cmd", {{"path", dir / "none.md"}}, true, nullptr, "old"},
      {"write_text_file_cmd", {{"path", doc}}, false,
       "invalid args `content` for command `write_text_file_cmd`: command write_text_file_cmd missing required key "
       "content",
       "old"},
      {"write_text_file_cmd", {{"path", doc}, {"content", 5}}, false,
       "invalid args `content` for command `write_text_file_cmd`: invalid type: integer `5`, expected a string",
       "old"},
      {"write_binary_file_cmd", {{"path", doc}, {"base64", "aGk -"}}, false, "base64 里有非法字符", "old"},
      {"write_binary_file_cmd", {{"path", doc}, {"base64", "aGk="}, {"extra", true}}, true, nullptr, "hi"},
      {"write_binary_file_cmd", {{"path", doc}, {"base64", ""}}, true, nullptr, ""},
      {"write_text_file_cmd", {{"path", doc}, {"content", "é"}}, true, nullptr, "é"},
  };
  for (const auto& c : cases) {
    Answer a;
    auto inv = call(c.cmd, c.args, a);
    // True means that the name was recognised. A command that fails still returns true and reports
    // the failure through the responder.
    EXPECT_TRUE(velmora::command_handler(inv));
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.ok, c.ok) << c.cmd << " " << c.args.dump();
    // Error texts are JSON strings as well. Parsing the body undoes the escaping of non-ASCII
    // characters, so the table can hold plain text.
    EXPECT_EQ(fw::json::parse(a.body), c.body) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(get(doc), c.doc_after) << c.cmd << " " << c.args.dump();
  }
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"doc.md"});
}

TEST(HomeDir, SkipsAValueThatIsNotUnicode) {
  const char* saved = std::getenv("HOME");
  // Taken as a copy, because setenv below may invalidate the pointer from getenv.
  std::string home = saved ? saved : "";
  ::setenv("USERPROFILE", "/bad/\xFF", 1);
  ::setenv("HOME", "/home/tester", 1);
  // The byte FF cannot occur in UTF-8, so USERPROFILE is passed over and HOME is used.
  EXPECT_EQ(velmora::home_dir_cmd(), "/home/tester");
  ::setenv("USERPROFILE", "", 1);
  // A variable that is set but empty counts as a value: the answer is an empty string, and HOME is
  // not consulted.
  EXPECT_EQ(velmora::home_dir_cmd(), "");
  ::unsetenv("USERPROFILE");
  if (saved) ::setenv("HOME", home.c_str(), 1);
}

TEST(Text, LossyConversionReplacesOnlyBrokenBytes) {
  struct Case {
    std::string in, out;
  };
  // Each broken byte becomes its own U+FFFD, written EF BF BD: the three bytes of a surrogate give
  // three marks and a character cut after two bytes gives two. The literal "a\xFF" is split from
  // "b.md" because the hex escape would otherwise take the b as a further digit.
  const Case cases[] = {
      {"plain/路径.md", "plain/路径.md"},
      {"a\xFF" "b.md", "a\xEF\xBF\xBD" "b.md"},
      {"\xED\xA0\x80.md", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.md"},
      {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmora::lossy_utf8(c.in), c.out);
    // Whatever goes in, the result must be valid UTF-8, which the JSON writer needs in order to
    // accept it.
    EXPECT_TRUE(velmora::valid_utf8(velmora::lossy_utf8(c.in)));
  }
}
