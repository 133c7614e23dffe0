#include "png_encode.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace velmora {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void chunk(std::string& out, const char (&type)[5], std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(4));
  // crc32 of a null buffer answers 0 instead of the running value (IEND has no data).
  if (!data.empty()) crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

// Rows with the "Sub" filter: cheap, and it turns flat colour (most of a page
// of text) into zeros that deflate well.
void filter_rows(std::string_view pixels, std::uint32_t width, std::uint32_t row_begin, std::uint32_t row_end,
                 unsigned in_channels, unsigned channels, char* out) {
  const std::size_t in_stride = std::size_t(width) * in_channels, out_stride = 1 + std::size_t(width) * channels;
  for (std::uint32_t y = row_begin; y < row_end; ++y) {
    const auto* src = reinterpret_cast<const unsigned char*>(pixels.data()) + y * in_stride;
    auto* dst = reinterpret_cast<unsigned char*>(out) + (y - row_begin) * out_stride;
    *dst++ = 1;
    std::array<unsigned char, 4> left{0, 0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x, src += in_channels) {
      for (unsigned c = 0; c < channels; ++c) {
        dst[c] = static_cast<unsigned char>(src[c] - left[c]);
        left[c] = src[c];
      }
      dst += channels;
    }
  }
}

// One band of rows as raw deflate; every band but the last ends on a byte
// boundary (a sync flush), so the bands join into one stream.
bool deflate_band(std::string_view pixels, std::uint32_t width, std::uint32_t row_begin, std::uint32_t row_end,
                  unsigned in_channels, unsigned channels, bool last, PngBand& band) {
  const std::size_t stride = 1 + std::size_t(width) * channels;
  std::string filtered(stride * (row_end - row_begin), '\0');
  filter_rows(pixels, width, row_begin, row_end, in_channels, channels, filtered.data());
  band.length = filtered.size();
  band.adler = adler32_z(1L, reinterpret_cast<const Bytef*>(filtered.data()), filtered.size());
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // A sync flush adds an empty stored block past the bound of a finished stream.
  band.deflated.resize(deflateBound(&z, filtered.size()) + 16);
  z.next_in = reinterpret_cast<Bytef*>(filtered.data());
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  z.avail_out = static_cast<uInt>(band.deflated.size());
  int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  bool ok = z.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK);
  band.deflated.resize(band.deflated.size() - z.avail_out);
  deflateEnd(&z);
  band.crc = static_cast<std::uint32_t>(
      crc32_z(crc32(0L, reinterpret_cast<const Bytef*>("IDAT"), 4),
              reinterpret_cast<const Bytef*>(band.deflated.data()), band.deflated.size()));
  return ok;
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " × " + std::to_string(height);
}

std::expected<void, std::string> check_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    return std::unexpected("图片尺寸不对：" + size_text(width, height));
  return {};
}

// zlib counts a call's bytes in 32 bits; a canvas the engine holds is at most a quarter of that.
std::expected<void, std::string> check_bytes(std::size_t have, std::uint32_t width, std::uint64_t rows,
                                             unsigned channels, std::uint32_t height) {
  if (have > (std::size_t(1) << 31)) return std::unexpected(std::string("图片太大，超过 2 GiB 的像素数据"));
  const std::uint64_t want = std::uint64_t(width) * rows * channels;
  if (have != want)
    return std::unexpected("像素数据和尺寸对不上：" + size_text(width, height) + " 要 " + std::to_string(want) +
                           " 字节，收到 " + std::to_string(have));
  return {};
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> png_band_rows(std::uint32_t height, std::uint32_t part, std::uint32_t parts) {
  return {static_cast<std::uint32_t>(std::uint64_t(height) * part / parts),
          static_cast<std::uint32_t>(std::uint64_t(height) * (part + 1) / parts)};
}

std::expected<PngBand, std::string> encode_png_band(std::string_view pixels, std::uint32_t width,
                                                    std::uint32_t height, unsigned channels, std::uint32_t part,
                                                    std::uint32_t parts) {
  if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
  if (channels != 3 && channels != 4) return std::unexpected(std::string("像素只能是 RGB 或 RGBA"));
  if (parts == 0 || part >= parts || parts > height) return std::unexpected(std::string("图片分段不对"));
  auto [begin, end] = png_band_rows(height, part, parts);
  if (auto ok = check_bytes(pixels.size(), width, end - begin, channels, height); !ok) return std::unexpected(ok.error());
  PngBand band;
  if (!deflate_band(pixels, width, 0, end - begin, channels, channels, part + 1 == parts, band))
    return std::unexpected(std::string("PNG 压缩失败"));
  return band;
}

std::expected<std::string, std::string> join_png_bands(const std::vector<PngBand>& bands, std::uint32_t width,
                                                       std::uint32_t height, unsigned channels) {
  // The zlib stream's two-byte header, each band, then the stream's check,
  // each in an IDAT chunk of its own (a stream may be cut into chunks
  // anywhere): a band's chunk check is already known, so its bytes are copied
  // once and read no more.
  constexpr std::size_t kChunk = 12, kMostChunk = 0x7FFFFFFFu, kPieces = 8u << 20;
  std::size_t total = 8 + (kChunk + 13) + (kChunk + 2) + (kChunk + 4) + kChunk;
  for (const PngBand& b : bands) total += b.deflated.size() + kChunk * (1 + b.deflated.size() / kPieces);
  std::string png;
  png.reserve(total);
  png.append("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, width);
  put_u32(header, height);
  header.push_back(8);                                           // bits per channel
  header.push_back(static_cast<char>(channels == 3 ? 2 : 6));  // RGB or RGBA
  header.append(3, '\0');                                        // deflate, adaptive filtering, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", std::string_view("\x78\x01", 2));
  uLong adler = 1;
  for (const PngBand& b : bands) {
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    if (b.deflated.size() <= kMostChunk) {
      put_u32(png, static_cast<std::uint32_t>(b.deflated.size()));
      png.append("IDAT", 4);
      png.append(b.deflated);
      put_u32(png, b.crc);
    } else {
      // Past the largest chunk there is: in pieces, each checked here.
      for (std::size_t at = 0; at < b.deflated.size(); at += kPieces)
        chunk(png, "IDAT", std::string_view(b.deflated).substr(at, kPieces));
    }
  }
  std::string check;
  put_u32(check, static_cast<std::uint32_t>(adler));
  chunk(png, "IDAT", check);
  chunk(png, "IEND", {});
  return png;
}

std::expected<std::string, std::string> encode_png(std::string_view pixels, std::uint32_t width, std::uint32_t height,
                                                   unsigned threads, unsigned in_channels) {
  if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
  if (in_channels != 3 && in_channels != 4) return std::unexpected(std::string("像素只能是 RGB 或 RGBA"));
  if (auto ok = check_bytes(pixels.size(), width, height, in_channels, height); !ok) return std::unexpected(ok.error());
  bool opaque = true;
  if (in_channels == 4)
    for (std::size_t i = 3; i < pixels.size(); i += 4)
      if (static_cast<unsigned char>(pixels[i]) != 255) {
        opaque = false;
        break;
      }
  const unsigned channels = opaque ? 3 : 4;

  if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  // Bands of at least a few megabytes: below that a thread costs more than it saves.
  const std::size_t stride = 1 + std::size_t(width) * channels;
  const std::uint32_t min_rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, (4u << 20) / stride));
  const std::uint32_t bands = std::max(1u, std::min<std::uint32_t>(threads, height / min_rows));
  std::vector<PngBand> pieces(bands);
  std::vector<char> ok(bands, 0);
  {
    std::vector<std::jthread> workers;
    for (std::uint32_t b = 0; b < bands; ++b) {
      auto [begin, end] = png_band_rows(height, b, bands);
      bool last = b + 1 == bands;
      auto run = [&, begin, end, b, last] {
        ok[b] = deflate_band(pixels, width, begin, end, in_channels, channels, last, pieces[b]);
      };
      if (last)
        run();
      else
        workers.emplace_back(run);
    }
  }
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return std::unexpected(std::string("PNG 压缩失败"));
  return join_png_bands(pieces, width, height, channels);
}

}  // namespace velmora
