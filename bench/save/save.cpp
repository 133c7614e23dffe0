// Saving a 10 MB document through write_text_file_cmd, against `cp` + `sync`
// of the same file, alternating in one run. Prints the medians and their ratio.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host.hpp"

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives cp and sync the
// benchmark's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes the arguments by value because posix_spawnp wants writable char pointers, and those stay
// valid only while the strings live. A failed start, a death by signal and a non-zero exit all
// give false.
bool run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The vector must not be empty. With an even count this is the upper of the two middle values:
// four values give index 2.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const char* where = std::getenv("BENCH_DIR");
  // The folder chosen here decides which file system is measured.
  std::string tmpl = (std::filesystem::path(where ? where : std::filesystem::temp_directory_path().c_str()) /
                      "velmora-save-bench-XXXXXX")
                         .string();
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
  std::filesystem::path dir = ::mkdtemp(tmpl.data());

  // A Markdown document of mixed Latin and Chinese text, 10 MiB.
  std::string doc;
  const std::string para = "## 第一节 标题\n\nSome **bold** text, 一些中文内容，还有 `code` 与 [链接](https://example.com)。\n\n";
  while (doc.size() < 10 * 1024 * 1024) doc += para;
  // Cuts back to whole paragraphs, so no multi-byte character is split. With a 100-byte paragraph
  // the remainder would be 60, leaving 10,485,700 bytes.
  doc.resize(10 * 1024 * 1024 - 10 * 1024 * 1024 % para.size());
  std::string source = (dir / "source.md").string(), target = (dir / "doc.md").string(),
              copy = (dir / "copy.md").string();
  // Each temporary stream closes at the end of its statement, so the files are written out before
  // any timing begins.
  std::ofstream(source, std::ios::binary) << doc;
  std::ofstream(target, std::ios::binary) << doc;
  std::ofstream(copy, std::ios::binary) << doc;

  fw::Invocation inv;
  inv.cmd = "write_text_file_cmd";
  inv.args = {{"path", target}, {"content", doc}};
  std::vector<double> ours, reference;
  for (int i = 0; i < runs + 1; ++i) {
    bool ok = false;
    // The lambda refers to this round's ok, which is read right after the handler returns; an
    // answer arriving later would count as a failed save.
    inv.responder = fw::Responder([&](bool k, std::string) { ok = k; });
    auto t0 = Clock::now();
    velmora::command_handler(inv);
    double a = ms_since(t0);
    t0 = Clock::now();
    // The reference time includes starting two processes, and sync is skipped when cp fails.
    bool ref_ok = run({"cp", source, copy}) && run({"sync", copy});
    double b = ms_since(t0);
    if (!ok || !ref_ok) {
      std::fprintf(stderr, "a save failed\n");
      return 1;
    }
    if (i == 0) continue;  // warm-up
    ours.push_back(a);
    reference.push_back(b);
  }
  double mo = median(ours), mr = median(reference);
  std::printf("save 10 MiB, median of %d: write_text_file_cmd %.1f ms (min %.1f, max %.1f), cp + sync %.1f ms "
              "(min %.1f, max %.1f); ratio %.2f\n",
              runs, mo, *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
              mr, *std::min_element(reference.begin(), reference.end()),
              *std::max_element(reference.begin(), reference.end()), mo / mr);
  std::filesystem::remove_all(dir);
  return 0;
}
