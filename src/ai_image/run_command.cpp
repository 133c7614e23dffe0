// ai_image_run: the whitelist between the page and the machine. It starts
// nothing but pipeline.py in the given folder, with an allowed subcommand.
#include <algorithm>

#include "ai_image.hpp"
#include "runtime.hpp"

namespace velmora::ai_image {

namespace {

// A URL's scheme: letters, digits, "+", "-", "." after a first letter, then ":"
// (a drive letter alone does not count).
bool has_url_scheme(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The start of a long text, cut at a character's start.
std::string shown_start(const std::string& text) {
  constexpr std::size_t kShown = 48;
  if (text.size() <= kShown) return text;
  std::size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

}  // namespace

std::optional<std::string> upscale_operand_fault(const std::vector<std::string>& args) {
  if (args.empty() || args.front() != "upscale") return std::nullopt;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > kMaxPathBytes || has_url_scheme(a))
      return "放大清晰化要的是本机图片文件的路径，「" + shown_start(a) + "」不是（图片数据和网址要先存成文件）";
  }
  return std::nullopt;
}

std::expected<PipelineJob, std::string> prepare_run(const fw::Invocation& inv, const RunSetup& setup) {
  auto root = fw::arg_string(inv, "root");
  if (!root) return std::unexpected(root.error());
  auto args = fw::arg_strings(inv, "args");
  if (!args) return std::unexpected(args.error());
  auto python = fw::opt_string(inv, "python");
  if (!python) return std::unexpected(python.error());
  auto timeout = fw::opt_u64(inv, "timeoutSecs");
  if (!timeout) return std::unexpected(timeout.error());

  if (args->empty()) return std::unexpected("没有指定子命令");
  const std::string& sub = args->front();
  if (std::find(std::begin(kAllowedSubcommands), std::end(kAllowedSubcommands), sub) == std::end(kAllowedSubcommands))
    return std::unexpected("不允许的子命令：" + sub);
  // The child would get each argument cut short at its NUL, and the folder
  // and the program would name others.
  for (const auto& a : *args)
    if (a.find('\0') != std::string::npos) return std::unexpected(std::string(kNulInArgument));
  if (python && *python && (*python)->find('\0') != std::string::npos)
    return std::unexpected(std::string(kNulInArgument));
  if (root->find('\0') != std::string::npos) return std::unexpected(std::string(kNulInPath));
  if (auto fault = upscale_operand_fault(*args)) return std::unexpected(*fault);
  const PipelinePlace place = pipeline_place(normalize_path(*root), setup.place);
  if (!is_regular_file(place.script)) return std::unexpected(*root + " 里没有 pipeline.py");
  auto lookup = find_python(*python, setup.python);
  if (!lookup.found) return std::unexpected(lookup.slow.empty() ? "没找到可用的 Python" : slow_python_text(lookup.slow, lookup.limit));
  auto& found = lookup.found;

  PipelineJob job;
  job.app = inv.app;  // supplied by the framework, never by the caller
  job.program = found->program;
  if (job.program == "py") job.extra_args = {"-3"};
  job.script_path = place.script;
  job.args = std::move(*args);
  job.root_dir = place.work;
  if (place.builtin) {
    if (!make_work_folder(place)) return std::unexpected("建不了内置流水线的工作目录：" + place.work);
    job.extra_env = {{"PYTHONDONTWRITEBYTECODE", "1"}};
  }
  job.time_limit = timeout->value_or(kDefaultTimeLimit);
  return job;
}

void ai_image_run(fw::Invocation inv, const RunSetup& setup) {
  auto job = prepare_run(inv, setup);
  if (!job) return inv.responder.reject(job.error());
  RunnerSetup runner = setup.runner;
  // The run starts the program the check found for the same text.
  if (!runner.search_env) runner.search_env = setup.python.env;
  using Outcome = std::expected<RunResult, std::string>;
  fw::runtime().spawn_blocking<Outcome>(
      [job = std::move(*job), runner = std::move(runner)]() mutable {
        return run_pipeline_job(std::move(job), runner);
      },
      [responder = inv.responder](std::expected<Outcome, fw::JoinError> done) {
        if (!done) return responder.reject("任务调度失败：" + done.error().description);
        if (!*done) return responder.reject(done->error());
        responder.resolve_ordered(to_json(**done));
      });
}

}  // namespace velmora::ai_image
