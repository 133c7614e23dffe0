// The engine paints on the CPU only where the machine shows no GPU device, and
// a choice already made in the environment is never overridden.
#include "painting.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "support.hpp"

namespace {

constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct Machine {
  const char* what;
  std::vector<const char*> devices;  // paths under the device folder; a name ending in "/" is a folder
  std::optional<const char*> already;  // the variable as the user set it
  bool cpu;                            // the answer
  std::optional<const char*> after;    // the variable afterwards (nullopt: unset)
};

// Restores the variable as the test found it.
struct SavedVariable {
  std::optional<std::string> value;
  SavedVariable() {
    if (const char* v = g_getenv(kVariable)) value = v;
  }
  ~SavedVariable() {
    if (value) g_setenv(kVariable, value->c_str(), TRUE);
    else g_unsetenv(kVariable);
  }
};

TEST(Painting, TheCpuPaintsOnlyWhereNoGpuDeviceIsSeenAndTheUsersOwnChoiceStays) {
  const std::vector<Machine> machines = {
      {"no device folder for graphics at all", {}, std::nullopt, true, "1"},
      {"a graphics folder with no card in it", {"dri/", "dri/by-path/"}, std::nullopt, true, "1"},
      {"a render node", {"dri/", "dri/renderD128"}, std::nullopt, false, std::nullopt},
      {"a card node only", {"dri/", "dri/card0"}, std::nullopt, false, std::nullopt},
      {"the NVIDIA driver without DRM nodes", {"nvidiactl"}, std::nullopt, false, std::nullopt},
      {"no GPU, but the user asked for the GPU painter", {}, "0", false, "0"},
      {"a GPU, but the user asked for the CPU painter", {"dri/", "dri/renderD128"}, "1", true, "1"},
  };
  SavedVariable saved;
  for (const auto& m : machines) {
    SCOPED_TRACE(m.what);
    test::TempDir dev("velmora-dev");
    for (const char* d : m.devices) {
      std::string p = dev / d;
      if (p.ends_with('/')) std::filesystem::create_directories(p);
      else std::ofstream(p).put('\0');
    }
    if (m.already) g_setenv(kVariable, *m.already, TRUE);
    else g_unsetenv(kVariable);
    EXPECT_EQ(fw::choose_painting(dev.path.string()), m.cpu);
    const char* now = g_getenv(kVariable);
    if (m.after) {
      ASSERT_NE(now, nullptr);
      EXPECT_STREQ(now, *m.after);
    } else {
      EXPECT_EQ(now, nullptr);
    }
  }
}

}  // namespace
