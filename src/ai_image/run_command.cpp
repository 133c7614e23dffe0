// ai_image_run: the whitelist between the page and the machine. It starts
// nothing but pipeline.py in the given folder, with an allowed subcommand.
#include <algorithm>

#include "ai_image.hpp"
#include "runtime.hpp"

namespace velmora::ai_image {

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
  std::string root_dir = normalize_path(*root);
  std::string script = join_path(root_dir, "pipeline.py");
  if (!is_regular_file(script)) return std::unexpected(*root + " 里没有 pipeline.py");
  auto found = detect_python(*python, setup.python);
  if (!found) return std::unexpected("没找到可用的 Python");

  PipelineJob job;
  job.app = inv.app;  // supplied by the framework, never by the caller
  job.program = found->program;
  if (job.program == "py") job.extra_args = {"-3"};
  job.script_path = std::move(script);
  job.args = std::move(*args);
  job.root_dir = std::move(root_dir);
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
