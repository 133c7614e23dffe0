// A PNG writer for large canvas pictures: fast deflate on several threads,
// since a long image is tens of millions of pixels and the engine's own
// encoder takes seconds per ten million.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// `pixels` holds width × height pixels of 8-bit R, G, B, A (not
// premultiplied), or of R, G, B when `channels` is 3, row by row. A picture
// whose every pixel is opaque is written without its alpha channel.
std::expected<std::string, std::string> encode_png(std::string_view pixels, std::uint32_t width, std::uint32_t height,
                                                   unsigned threads = 0, unsigned channels = 4);

// A picture sent in parts: part `part` of `parts` is a band of whole rows
// (png_band_rows), compressed on its own as it arrives, so the encoding of
// one part overlaps the transfer of the next; the bands then join into one
// file. Each band is written with the channels it came with (3 or 4).
struct PngBand {
  std::string deflated;
  std::uint32_t adler = 1;
  std::size_t length = 0;
  // The check of the band as a chunk of its own ("IDAT" and the deflated
  // bytes), worked out with the compression: the join then only copies.
  std::uint32_t crc = 0;
};
// The rows [begin, end) of a part.
std::pair<std::uint32_t, std::uint32_t> png_band_rows(std::uint32_t height, std::uint32_t part, std::uint32_t parts);
std::expected<PngBand, std::string> encode_png_band(std::string_view pixels, std::uint32_t width,
                                                    std::uint32_t height, unsigned channels, std::uint32_t part,
                                                    std::uint32_t parts);
// The bands in order, every one of the picture's.
std::expected<std::string, std::string> join_png_bands(const std::vector<PngBand>& bands, std::uint32_t width,
                                                       std::uint32_t height, unsigned channels);

}  // namespace velmora
