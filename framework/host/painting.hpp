// How the engine paints the page's layers on this machine.
//
// WebKit paints them through the GPU by default. A machine without one (a
// virtual machine, a remote session, the test and benchmark machines) still
// offers GL, through Mesa's llvmpipe, which emulates the GPU's work on the CPU:
// painting through it cost the program about 35 MB more a second after a 200 KB
// document's first paint than the engine's own CPU painter (measured
// alternating), and the board, typing and first paint were no faster for it.
// So where the machine shows no GPU device the engine is told to paint on the
// CPU; the layers are still composited, so the board pans as before. A choice
// the user made in the environment stays.
#pragma once

#include <string>

namespace fw {

// Whether `dev` (the device folder, "/dev" on a running system) holds a GPU:
// a DRM node (dri/card*, dri/renderD*) or the NVIDIA driver's control node.
bool has_gpu_device(const std::string& dev);

// Sets WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 for the engine's processes when `dev`
// holds no GPU and the variable is not set already. To be called before any
// thread or engine process starts (the environment is then read by no one
// else). Answers whether the engine paints on the CPU.
bool choose_painting(const std::string& dev = "/dev");

}  // namespace fw
