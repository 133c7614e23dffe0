/*
 * Looks for a GPU by the names in a device folder and, where none is found, sets the environment
 * variable that makes WebKit paint on the CPU. A variable already set decides alone, without a
 * look at the devices.
 */
#include "painting.hpp"

#include <glib.h>

#include <string_view>

namespace fw {

bool has_gpu_device(const std::string& dev) {
  if (g_file_test((dev + "/nvidiactl").c_str(), G_FILE_TEST_EXISTS)) return true;
  GDir* dri = g_dir_open((dev + "/dri").c_str(), 0, nullptr);
  if (!dri) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dri)) {
    std::string_view n(name);
    if (n.starts_with("card") || n.starts_with("renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dri);
  return found;
}

bool choose_painting(const std::string& dev) {
  constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  // "0" answers false; any other value, even an empty one, answers true.
  if (const char* set = g_getenv(kCpuPainting)) return std::string_view(set) != "0";
  if (has_gpu_device(dev)) return false;
  g_setenv(kCpuPainting, "1", FALSE);
  return true;
}

}  // namespace fw
