// The built-in pipeline: its code lies in a folder of the program (the build
// names it: the stand-in of the source tree, or an installed copy that may
// belong to root), which nothing may write into. Its runs work in a folder of
// the writer's own data instead, where its jobs and images then are; the
// check reports that folder, and the listings and runs of either folder go
// there.
#include <filesystem>
#include <system_error>

#include "ai_image.hpp"

#ifndef VELMORA_AI_IMAGE_BUILTIN_ROOT
#define VELMORA_AI_IMAGE_BUILTIN_ROOT ""
#endif

namespace velmora::ai_image {

std::string builtin_pipeline_root() { return VELMORA_AI_IMAGE_BUILTIN_ROOT; }

std::string builtin_work_folder(const platform::Env& env) {
  auto home = platform::xdg_data_home(env);
  if (!home || !platform::is_valid_utf8(home->native())) return "";
  return normalize_path(join_path(join_path(home->native(), kAppDataFolder), kBuiltinWorkFolder));
}

PipelinePlace pipeline_place(const std::string& root_dir, const PlaceSetup& setup) {
  PipelinePlace place{join_path(root_dir, "pipeline.py"), root_dir, false};
  const std::string builtin = normalize_path(setup.builtin_root.value_or(builtin_pipeline_root()));
  if (builtin.empty()) return place;
  const std::string work = builtin_work_folder(setup.env ? *setup.env : platform::process_env());
  if (work.empty() || (root_dir != builtin && root_dir != work)) return place;
  const std::string script = join_path(builtin, "pipeline.py");
  if (!is_regular_file(script)) return place;
  return {script, work, true};
}

bool make_work_folder(const PipelinePlace& place) {
  if (!place.builtin) return true;
  std::error_code ec;
  std::filesystem::create_directories(place.work, ec);
  return !ec;
}

}  // namespace velmora::ai_image
