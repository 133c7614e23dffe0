// The readiness check: which pipeline folder, which Python, which services.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ai_image.hpp"

namespace velmora::ai_image {

// Tells whether something accepts TCP connections on this port of 127.0.0.1. The connection is
// opened and dropped without sending a byte, so a true answer says that the port is taken, not
// which program holds it.
bool probe_port(std::uint16_t port, std::chrono::milliseconds timeout) {
  platform::Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  // A non-blocking connect that is still under way reports EINPROGRESS; any other error is already
  // the final answer.
  if (errno != EINPROGRESS) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Taken anew on each pass, so that signals interrupting poll cannot stretch the wait beyond
    // the deadline. The cast drops fractions: with 0.6 ms left, the count is 0 and the probe gives
    // up.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{sock.get(), POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // poll also wakes for a connection that failed. SO_ERROR tells the two apart: 0 when
    // connected, ECONNREFUSED, for example, when nobody listens.
    int err = 0;
    socklen_t len = sizeof err;
    return ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
}

// Names only the first obstacle, the blocking ones first: with Python and pipeline.py present but
// both services down, the text speaks of ComfyUI alone.
std::string detect_hint(bool python_found, const std::string& root, bool pipeline, bool comfy, bool ollama) {
  if (!python_found) return "没找到可用的 Python。装一个 Python 3 再点体检。";
  if (root.empty()) return "还没设置出图工程目录，在下面选一个（含 pipeline.py 的那个）。";
  if (!pipeline) return root + " 里没有 pipeline.py，目录选错了。";
  if (!comfy) return "流水线就绪；ComfyUI 还没起 —— 出图时会自动拉起（第一次约 1 分钟）。";
  if (!ollama) return "ComfyUI 在线；Ollama 没起，只影响自动评分与文案，出图不受影响。";
  return "全部就绪。";
}

namespace {

// The argument wins over the environment variable, and that over the built-in folder; blank text
// counts as not given. The first two are not checked for pipeline.py here, so a wrong choice gets
// reported instead of silently replaced.
std::string resolve_root(const std::optional<std::string>& given, const DetectSetup& setup) {
  if (given) {
    std::string t = trim_space(*given);
    if (!t.empty()) return normalize_path(t);
  }
  const platform::Env& env = setup.env ? *setup.env : platform::process_env();
  if (auto v = env.get(kRootVariable); v && platform::is_valid_utf8(*v)) {
    std::string t = trim_space(*v);
    if (!t.empty()) return normalize_path(t);
  }
  const std::string builtin = setup.builtin_root.value_or(builtin_pipeline_root());
  if (!builtin.empty() && is_regular_file(join_path(builtin, "pipeline.py"))) return normalize_path(builtin);
  return "";
}

}  // namespace

DetectResult ai_image_detect(const std::optional<std::string>& root, const std::optional<std::string>& python,
                             const DetectSetup& setup) {
  DetectResult r;
  r.root = resolve_root(root, setup);
  if (!r.root.empty()) {
    // The built-in pipeline is reported by the folder it works in.
    const PipelinePlace place = pipeline_place(r.root, {setup.env, setup.builtin_root});
    make_work_folder(place);
    r.root = place.work;
    // For the built-in pipeline the script lies outside the reported root, so the test uses the
    // script's own path.
    r.pipeline = is_regular_file(place.script);
  }
  PythonSearch search = setup.python;
  if (!search.env) search.env = setup.env;
  auto lookup = find_python(python, search);
  if (lookup.found) {
    r.python = lookup.found->program;
    r.python_version = lookup.found->version;
  }
  r.python_slow = lookup.slow;
  r.comfy = probe_port(setup.comfy_port);
  r.ollama = probe_port(setup.ollama_port);
  // The two services do not count: a missing one changes the hint, not the readiness.
  r.ready = lookup.found.has_value() && r.pipeline;
  r.hint = lookup.found || lookup.slow.empty() ? detect_hint(lookup.found.has_value(), r.root, r.pipeline, r.comfy, r.ollama)
                                               : slow_python_text(lookup.slow, lookup.limit);
  return r;
}

}  // namespace velmora::ai_image
