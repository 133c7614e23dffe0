// The image pipeline bridge: finds Python and the pipeline folder, probes the
// local services, lists the pipeline's jobs and images, and runs pipeline.py
// as a child whose lines stream to the page. Keeps nothing between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "env.hpp"
#include "fw.hpp"
#include "process.hpp"

namespace velmora::ai_image {

using ojson = nlohmann::ordered_json;

// Records ----------------------------------------------------------------------

struct DetectResult {
  std::string python;
  std::string python_version;
  std::string root;
  bool pipeline = false;
  bool comfy = false;
  bool ollama = false;
  bool ready = false;
  std::string hint;
  // The Python that did not answer "--version" in time when none answered: a
  // slow one is not a missing one. "" otherwise.
  std::string python_slow;
};

struct FileEntry {
  std::string name;
  std::string path;
  std::string rel;
  std::string title;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
};

struct RunResult {
  bool ok = false;
  std::int32_t code = 0;
  std::string stdout_text;
  std::string stderr_text;
  bool timed_out = false;
};

struct LogLine {
  std::string stream;  // "out" or "err"
  std::string line;
};

// Each written with its keys in the order above (snake case, as the page reads them).
ojson to_json(const DetectResult& r);
ojson to_json(const FileEntry& e);
ojson to_json(const RunResult& r);
ojson to_json(const LogLine& l);
ojson to_json(const std::vector<FileEntry>& list);

void respond_detect_result(const fw::Responder& r, const DetectResult& result);
void respond_file_entries(const fw::Responder& r, const std::vector<FileEntry>& entries);

inline constexpr std::string_view kLogEvent = "ai-image-log";

// Paths --------------------------------------------------------------------------

// Unicode White_Space removed at both ends.
std::string trim_space(std::string_view text);

// Lexical clean-up, POSIX rules: "/" separates, repeated and trailing
// separators and "." go, ".." removes the name before it (a ".." at the start
// or right after the root stays). Never touches the file system.
std::string normalize_path(std::string_view path);
// Appends a name the way normalize_path does: "/" between unless the path is
// empty or already ends in one.
std::string join_path(std::string_view base, std::string_view name);
// An existing regular file, links followed.
bool is_regular_file(const std::string& path);

// Python -----------------------------------------------------------------------------

struct DetectedPython {
  std::string program;
  std::string version;
};

// A "--version" run that takes longer is killed and counted as slow.
inline constexpr std::chrono::milliseconds kVersionProbeLimit{5000};

struct PythonSearch {
  const platform::Env* env = nullptr;  // PATH for the program search; nullptr: the process's
  platform::Spawner* spawner = nullptr;
  std::chrono::milliseconds limit = kVersionProbeLimit;
};

struct PythonLookup {
  std::optional<DetectedPython> found;
  // When nothing was found: the first candidate that ran past the limit.
  std::string slow;
  std::chrono::milliseconds limit = kVersionProbeLimit;
};

// The given program (trimmed, when not blank), then "python", "python3", and
// "py" with "-3": the first whose "--version" exits with 0. A candidate past
// the limit is noted as slow; the given program being slow ends the search
// (it is the one the writer chose), a built-in name's does not.
PythonLookup find_python(const std::optional<std::string>& given, const PythonSearch& search = {});
std::optional<DetectedPython> detect_python(const std::optional<std::string>& given, const PythonSearch& search = {});

// What the check and the run say of a Python that was too slow to answer.
std::string slow_python_text(const std::string& program, std::chrono::milliseconds limit = kVersionProbeLimit);

// Readiness check -------------------------------------------------------------------------

inline constexpr std::string_view kRootVariable = "VELMORA_AI_IMAGE_ROOT";
inline constexpr std::chrono::milliseconds kProbeTimeout{600};

struct DetectSetup {
  const platform::Env* env = nullptr;       // nullptr: the process's
  std::optional<std::string> builtin_root;  // nothing: the build's setting
  std::uint16_t comfy_port = 8188;
  std::uint16_t ollama_port = 11434;
  PythonSearch python;
};

std::string builtin_pipeline_root();

// Where the built-in pipeline works: <data home>/com.korvelle/ai-image-pipeline.
inline constexpr std::string_view kAppDataFolder = "com.korvelle";
inline constexpr std::string_view kBuiltinWorkFolder = "ai-image-pipeline";
// "" when there is no data home.
std::string builtin_work_folder(const platform::Env& env);

struct PlaceSetup {
  const platform::Env* env = nullptr;       // nullptr: the process's
  std::optional<std::string> builtin_root;  // nothing: the build's setting
};

// Which pipeline.py a folder runs and where it works. A folder is itself,
// except the built-in folder and its work folder: both run the built-in code
// in the work folder.
struct PipelinePlace {
  std::string script;
  std::string work;
  bool builtin = false;
};
PipelinePlace pipeline_place(const std::string& root_dir, const PlaceSetup& setup = {});
// Creates the built-in pipeline's work folder; true for any other folder.
bool make_work_folder(const PipelinePlace& place);

// A TCP connection to 127.0.0.1:port accepted within the time; nothing is sent.
bool probe_port(std::uint16_t port, std::chrono::milliseconds timeout = kProbeTimeout);

// The hint sentence for a finished check.
std::string detect_hint(bool python_found, const std::string& root, bool pipeline, bool comfy, bool ollama);

DetectResult ai_image_detect(const std::optional<std::string>& root, const std::optional<std::string>& python,
                             const DetectSetup& setup = {});

// Listings ---------------------------------------------------------------------------------

inline constexpr int kWalkDepth = 3;
inline constexpr std::size_t kListLimit = 300;

// How much of a job file its title is read from.
inline constexpr std::size_t kTitleReadLimit = 256 * 1024;

// The title of a job file: the first present of "title", "product", "name" at
// the top of its JSON object, when that value is a string; else "". Only the
// first kTitleReadLimit bytes are read: in a longer file what stands there counts.
std::string job_title(const std::string& path);

void walk_files(const std::string& folder, const std::string& root, const std::vector<std::string_view>& extensions,
                bool read_titles, int depth, std::vector<FileEntry>& list);
std::vector<FileEntry> list_files(const std::string& start, const std::string& root,
                                  const std::vector<std::string_view>& extensions, bool read_titles);

std::vector<FileEntry> ai_image_list_jobs(const std::string& root, const PlaceSetup& setup = {});
std::vector<FileEntry> ai_image_list_outputs(const std::string& root, const PlaceSetup& setup = {});

// Runs ---------------------------------------------------------------------------------------

inline constexpr std::chrono::milliseconds kPollPause{200};
// Lines kept per stream for the result, while the child runs and at its end.
inline constexpr std::size_t kKeptLines = 600;
// A line is cut here; the rest of it, up to its line feed, is dropped.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
inline constexpr std::string_view kCutLineMark = " …（这一行太长，后面的没有显示）";
// Lines of one stream waiting for the next relay: beyond either bound the
// oldest go, and the relay says how many with one line.
inline constexpr std::size_t kBacklogLines = 2000;
inline constexpr std::size_t kBacklogBytes = 2 * 1024 * 1024;
// The line standing for lines that were dropped before the page saw them.
std::string dropped_lines_text(std::uint64_t count);
inline constexpr std::chrono::milliseconds kAfterKillPause{120};
// How long the end of the output may lag behind the end of the child: a
// process it started may hold the pipes open for as long as it lives.
inline constexpr std::chrono::milliseconds kDrainLimit{2000};
inline constexpr std::uint64_t kDefaultTimeLimit = 900;

struct PipelineJob {
  fw::App* app = nullptr;
  std::string program;
  std::vector<std::string> extra_args;
  std::string script_path;
  std::vector<std::string> args;
  std::string root_dir;
  std::uint64_t time_limit = kDefaultTimeLimit;  // whole seconds
  // Set over the fixed ones (the built-in pipeline's runs write no bytecode into its folder).
  std::vector<std::pair<std::string, std::string>> extra_env;
};

// What a run uses of the system; tests replace parts.
struct RunnerSetup {
  platform::Spawner* spawner = nullptr;       // nullptr: the system's
  const platform::Env* search_env = nullptr;  // PATH for the program search
  // Starts a reader thread; may throw std::system_error like std::thread.
  std::function<std::thread(std::function<void()>)> start_thread;
};

class LineChannel;

// The body of one reader thread: sends each line of `pipe` as a LogLine of
// `stream`, decoded as UTF-8 with U+FFFD for bad bytes and cut at
// kMaxLineBytes, until the end of the stream, a read error, or the channel's stop.
void read_stream_lines(platform::Fd pipe, std::shared_ptr<LineChannel> channel, std::string stream);

std::expected<RunResult, std::string> run_pipeline_job(PipelineJob job, const RunnerSetup& setup = {});

// Ends every run in progress with everything its child started (their process
// groups) and waits, at most `limit`, for their jobs to finish. For the end of
// the program: nothing may go on running with no one left to limit it.
void end_all_runs(std::chrono::milliseconds limit);

inline constexpr std::string_view kNulInArgument = "参数里有空字符";
inline constexpr std::string_view kNulInPath = "路径里有空字符";

inline constexpr std::string_view kAllowedSubcommands[] = {"up",     "auto",    "study",   "score",   "status",
                                                           "detail", "upscale", "product", "examples"};

// The longest path the system opens.
inline constexpr std::size_t kMaxPathBytes = 4096;

// An upscale's operands are the source and the target file: a text that is a
// URL (data: included) or longer than any path is refused with this text.
std::optional<std::string> upscale_operand_fault(const std::vector<std::string>& args);

struct RunSetup {
  PythonSearch python;
  RunnerSetup runner;
  PlaceSetup place;
};

// Reads the arguments in order and makes the checks that may refuse a run
// before anything starts; the job to run, or the answer's error text.
std::expected<PipelineJob, std::string> prepare_run(const fw::Invocation& inv, const RunSetup& setup = {});

// prepare_run, then the job goes to the blocking pool;
// answers when the run has ended. Runs on a worker of the run time.
void ai_image_run(fw::Invocation inv, const RunSetup& setup = {});

}  // namespace velmora::ai_image
