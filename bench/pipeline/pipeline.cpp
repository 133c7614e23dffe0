// Pipeline runs. (1) 100,000 lines written at full speed, through
// run_pipeline_job (reader threads, relay, one event per line) against reading
// the same child's output straight from its pipe; alternating, pairwise
// ratios. Goal: at most 1.5 times the reference plus one poll (200 ms).
// (2) The delay from a paced line's write to its event, against the same line
// read straight from the pipe; p50 and p95 of each. Goal: p95 about 250 ms.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ai_image.hpp"

namespace ai = velmora::ai_image;
using Clock = std::chrono::steady_clock;

namespace {

// Serialises each event as the real application does, and counts it; for
// paced lines, notes when each arrived.
class SinkApp final : public fw::App {
 public:
  std::atomic<std::size_t> events{0};
  std::mutex mutex;
  std::vector<double> delays_ms;

  const fw::Context& context() const override { std::abort(); }
  fw::Window* get_window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const fw::json&) override {}
  void emit_ordered(std::string_view, const nlohmann::ordered_json& payload) override {
    std::string text = payload.dump(-1, ' ', true);
    ++events;
    const std::string& line = payload["line"].get_ref<const std::string&>();
    if (line.starts_with("t=")) {
      double sent = std::stod(line.substr(2));
      std::lock_guard lock(mutex);
      delays_ms.push_back(now_ms() - sent);
    }
  }
  void exit(int) override {}
  void restart() override {}
  fw::Plugin* plugin(std::string_view) override { return nullptr; }
  void run_on_main(std::function<void()> fn) override { fn(); }
  static double now_ms() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
  }
};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The reference: the same child, its standard output read to the end straight
// from the pipe, lines counted (and paced lines timed).
std::size_t read_directly(const std::string& script, std::vector<double>* delays) {
  platform::Command c;
  c.program = "python3";
  c.args = {script};
  auto child = platform::system_spawner().spawn(c);
  if (!child) {
    std::fprintf(stderr, "cannot start python3: %s\n", child.error().c_str());
    std::exit(1);
  }
  platform::Fd out = (*child)->take_stdout();
  std::size_t lines = 0;
  std::string partial;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(out.get(), buf, sizeof buf)) > 0) {
    const char* p = buf;
    const char* end = buf + n;
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
      ++lines;
      if (delays) {
        partial.append(p, nl);
        if (partial.starts_with("t=")) delays->push_back(SinkApp::now_ms() - std::stod(partial.substr(2)));
        partial.clear();
      }
      p = nl + 1;
    }
    if (delays) partial.append(p, end);
  }
  (*child)->wait();
  return lines;
}

std::size_t through_runner(const std::string& script, SinkApp& app) {
  ai::PipelineJob job;
  job.app = &app;
  job.program = "python3";
  job.script_path = script;
  job.root_dir = std::filesystem::path(script).parent_path().string();
  auto r = ai::run_pipeline_job(job);
  if (!r || !r->ok) {
    std::fprintf(stderr, "the run failed: %s\n", r ? r->stderr_text.c_str() : r.error().c_str());
    std::exit(1);
  }
  return app.events.load();
}

double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  auto dir = std::filesystem::temp_directory_path() / ("velmora-pipeline-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Lines like a pipeline's: a step, a path, some Chinese text.
  std::string flood = (dir / "flood.py").string();
  std::ofstream(flood) << "import sys\nw = sys.stdout.write\n"
                          "for i in range(100000):\n"
                          "    w('[%06d] $ python scripts/render_product_page.py jobs/a.json 渲染第 %d 行\\n' % (i, i))\n";
  // Paced lines carry the time they were written (the same monotonic clock).
  std::string paced = (dir / "paced.py").string();
  std::ofstream(paced) << "import sys, time\n"
                          "for i in range(60):\n"
                          "    print('t=%.3f' % (time.clock_gettime(time.CLOCK_MONOTONIC) * 1000), flush=True)\n"
                          "    time.sleep(0.037)\n";

  std::vector<double> ref, ours, ratios, excess;
  for (int i = 0; i <= rounds; ++i) {
    auto t0 = Clock::now();
    std::size_t a = read_directly(flood, nullptr);
    double r = seconds_since(t0);
    SinkApp app;
    t0 = Clock::now();
    std::size_t b = through_runner(flood, app);
    double o = seconds_since(t0);
    if (a != 100000 || b != 100000) {
      std::fprintf(stderr, "line counts: direct %zu, runner %zu\n", a, b);
      return 1;
    }
    if (i == 0) continue;  // warm-up
    ref.push_back(r);
    ours.push_back(o);
    ratios.push_back(o / r);
    excess.push_back(o - 1.5 * r);
  }
  std::printf("100,000 lines, %d alternating pairs: straight from the pipe median %.0f ms, run_pipeline_job median "
              "%.0f ms; ratio median %.2f (min %.2f, max %.2f); time beyond 1.5x the reference median %.0f ms "
              "(max %.0f ms; goal: within one poll, 200 ms)\n",
              rounds, pct(ref, 0.5) * 1000, pct(ours, 0.5) * 1000, pct(ratios, 0.5),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              pct(excess, 0.5) * 1000, *std::max_element(excess.begin(), excess.end()) * 1000);

  std::vector<double> direct_delays;
  SinkApp app;
  for (int i = 0; i < 3; ++i) {
    read_directly(paced, &direct_delays);
    through_runner(paced, app);
  }
  std::printf("paced lines (%zu each): delay to the event p50 %.0f ms, p95 %.0f ms, max %.0f ms; straight from the "
              "pipe p50 %.1f ms, p95 %.1f ms (goal: p95 about 250 ms)\n",
              app.delays_ms.size(), pct(app.delays_ms, 0.5), pct(app.delays_ms, 0.95),
              *std::max_element(app.delays_ms.begin(), app.delays_ms.end()), pct(direct_delays, 0.5),
              pct(direct_delays, 0.95));
  std::filesystem::remove_all(dir);
  return 0;
}
