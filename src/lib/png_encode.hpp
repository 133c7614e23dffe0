// A PNG writer for large canvas pictures: fast deflate on several threads,
// since a long image is tens of millions of pixels and the engine's own
// encoder takes seconds per ten million.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velmora {

// `rgba` holds width × height pixels of 8-bit R, G, B, A (not premultiplied),
// row by row. A picture whose every pixel is opaque is written without its
// alpha channel.
std::expected<std::string, std::string> encode_png(std::string_view rgba, std::uint32_t width, std::uint32_t height,
                                                   unsigned threads = 0);

}  // namespace velmora
