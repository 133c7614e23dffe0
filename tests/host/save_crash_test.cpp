// A save interrupted at any moment, or refused for want of room, leaves the
// old document or the new one: never an empty, truncated or mixed file.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "host.hpp"

namespace fs = std::filesystem;

namespace {

std::string get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

fs::path make_temp_dir() {
  std::string tmpl = (fs::temp_directory_path() / "velmora-crash-XXXXXX").string();
  return ::mkdtemp(tmpl.data());
}

// A document whose every version differs in length and in every byte block,
// so that a torn or mixed file cannot pass for either.
std::string version(int n, std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (n + i / 4096) % 26);
  return s + "\nversion " + std::to_string(n) + "\n";
}

// Runs fn in a child process and answers what it wrote to its pipe.
std::string in_child(const std::function<std::string()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out = fn();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

}  // namespace

TEST(SaveCrash, KilledAtRandomMomentsTheDocumentIsOldOrNew) {
  fs::path dir = make_temp_dir();
  fs::path doc = dir / "doc.md";
  std::mt19937 rng(20240611);
  std::string current = version(0, 60000);
  put(doc, current);

  // The kills aim at the moment the first save of the child completes: the
  // delay grows after a round that kept the old document and shrinks after one
  // that found the new, so the rounds gather around the rename.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmora::write_text_file_cmd(doc.string(), current));
  double aim = 500 + 2.0 * std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - t0).count();
  std::uniform_real_distribution<double> spread(0.3, 1.7);

  int kept_old = 0, got_new = 0;
  const int rounds = 200;
  for (int round = 1; round <= rounds; ++round) {
    std::string next = version(round, 20000 + static_cast<std::size_t>(rng() % 80000));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) (void)velmora::write_text_file_cmd(doc.string(), next);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(aim * spread(rng))));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::string now = get(doc);
    if (now == current) {
      ++kept_old;
      aim = std::min(aim * 1.15, 50000.0);
    } else {
      ASSERT_EQ(now.size(), next.size()) << "round " << round << ": neither the old nor the new document";
      ASSERT_TRUE(now == next) << "round " << round << ": a mixed document";
      ++got_new;
      aim = std::max(aim / 1.15, 50.0);
      current = std::move(next);
    }
    // The killed process may leave its temporary file behind; the next save of
    // that process would replace it. It is never the document.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path() != doc) fs::remove(e.path(), ec);
  }
  RecordProperty("kept_old", kept_old);
  RecordProperty("got_new", got_new);
  RecordProperty("aim_us", static_cast<int>(aim));
  // Kills both before and after a finished save, or the test proved nothing.
  EXPECT_GT(kept_old, 0);
  EXPECT_GT(got_new, 0);
  fs::remove_all(dir);
}

namespace {

// Saves a document too large for the room there is; answers the error text,
// then whether the old document and nothing else is still there.
std::string save_without_room(const fs::path& dir) {
  fs::path doc = dir / "doc.md";
  put(doc, "old document\n");
  auto r = velmora::write_text_file_cmd(doc.string(), std::string(512 * 1024, 'x'));
  std::string out = r ? std::string("saved") : r.error();
  out += get(doc) == "old document\n" ? "|intact" : "|changed";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path() != doc;
  out += n == 0 ? "|clean" : "|leftover";
  return out;
}

}  // namespace

TEST(SaveFullDisk, SmallFileSystemAnswersTheErrorAndKeepsTheTarget) {
  fs::path dir = make_temp_dir();
  std::string out = in_child([&]() -> std::string {
    // A mount namespace of its own keeps the small file system private to the child.
    int flags = CLONE_NEWNS | (::geteuid() == 0 ? 0 : CLONE_NEWUSER);
    if (::unshare(flags) != 0) return "skip";
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=128k") != 0) return "skip";
    return save_without_room(dir);
  });
  fs::remove_all(dir);
  if (out == "skip") GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(out, "写入临时文件失败：No space left on device (os error 28)|intact|clean");
}

TEST(SaveFullDisk, FileSizeLimitAnswersTheErrorAndKeepsTheTarget) {
  fs::path dir = make_temp_dir();
  std::string out = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    return save_without_room(dir);
  });
  fs::remove_all(dir);
  EXPECT_EQ(out, "写入临时文件失败：File too large (os error 27)|intact|clean");
}
