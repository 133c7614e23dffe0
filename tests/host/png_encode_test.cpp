/*
 * Checks the PNG encoder by round trip, and the bookkeeping that gathers separately encoded bands
 * into one picture. Pixels come from a seeded generator, go through the encoder whole or band by
 * band, and are read back with GdkPixbuf so that the comparison does not rest on the project's own
 * code. The transfer tests follow a part's path: arrive registers it together with its waiter,
 * band_done hands in the encoded band, and the call that settles the transfer returns the path,
 * the waiters and either the PNG or an error. A part has to arrive before its band is handed in.
 */
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "png_encode.hpp"
#include "png_transfer.hpp"

namespace {

// A picture read back by a decoder of its own: what any viewer would show.
struct Decoded {
  // These stay zero, and the pixels empty, when decoding fails, so a caller's size and pixel
  // checks fail as well instead of reading garbage.
  int width = 0, height = 0, channels = 0;
  std::string pixels;  // rows without padding, channels as decoded
};

// Pushes the whole PNG through a loader fixed to the png type, then copies the rows out tightly
// packed so that they compare directly with the encoder's input.
Decoded decode(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  // The && skips the close once the write has failed, so error is set by one call at most. The
  // close belongs to the check: it tells the loader that the data has ended, which is when a
  // truncated picture shows.
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  Decoded d;
  if (!ok) {
    ADD_FAILURE() << "undecodable: " << (error ? error->message : "?");
    if (error) g_error_free(error);
    g_object_unref(loader);
    return d;
  }
  // The pixbuf belongs to the loader and is not referenced here, so its pixels must be copied
  // before the loader is released below.
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  d.width = gdk_pixbuf_get_width(pb);
  d.height = gdk_pixbuf_get_height(pb);
  d.channels = gdk_pixbuf_get_n_channels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  // Rows are copied one at a time because the stride may exceed the used bytes: an RGB row of 7
  // pixels uses 21 bytes but may sit in a stride of 24. Copying the buffer in one piece would
  // bring the padding along.
  for (int y = 0; y < d.height; ++y) d.pixels.append(reinterpret_cast<const char*>(px + y * stride), d.width * d.channels);
  g_object_unref(loader);
  return d;
}

// Fills the picture with pseudo-random bytes, the low 8 bits of a draw for each. The same seed
// gives the same picture, and noise makes swapped rows or channels show up in the comparison.
std::string picture(std::uint32_t w, std::uint32_t h, bool opaque, unsigned seed) {
  std::mt19937 rng(seed);
  // The cast comes first so that the product is computed in std::size_t rather than in 32 bits.
  std::string rgba(std::size_t(w) * h * 4, '\0');
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<char>(rng());
  // Alpha is the fourth byte of a pixel, so the loop sets offsets 3, 7, 11 and so on to 255.
  if (opaque)
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<char>(255);
  return rgba;
}

// Keeps bytes 0 to 2 of each group of four and skips the alpha byte. The input length is expected
// to be a multiple of 4.
std::string without_alpha(const std::string& rgba) {
  std::string rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.append(rgba, i, 3);
  return rgb;
}

TEST(PngEncode, WhatIsWrittenDecodesToTheSamePixels) {
  struct Case {
    std::uint32_t w, h;
    bool opaque;
    unsigned threads;
  };
  // One row, one column, bands that split unevenly, more threads than bands can use.
  for (Case c : {Case{1, 1, true, 1}, Case{1, 5, false, 4}, Case{7, 1, true, 8}, Case{513, 3001, true, 3},
                 Case{640, 2049, false, 8}, Case{300, 200, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.opaque ? " opaque" : " alpha") + " threads " +
                 std::to_string(c.threads));
    // The seed follows from the size, so a failing case can be repeated exactly: 513 × 3001 gives
    // 513 * 31 + 3001 = 18904.
    std::string rgba = picture(c.w, c.h, c.opaque, c.w * 31 + c.h);
    auto png = velmora::encode_png(rgba, c.w, c.h, c.threads);
    ASSERT_TRUE(png) << png.error();
    Decoded d = decode(*png);
    EXPECT_EQ(d.width, int(c.w));
    EXPECT_EQ(d.height, int(c.h));
    // An opaque picture goes without its alpha channel.
    EXPECT_EQ(d.channels, c.opaque ? 3 : 4);
    // Compared with == inside EXPECT_TRUE so that a mismatch does not dump the buffers into the
    // log; the 640 × 2049 case alone holds 5,245,440 bytes.
    EXPECT_TRUE(d.pixels == (c.opaque ? without_alpha(rgba) : rgba));
  }
}

TEST(PngEncode, APageOfFlatColourCompresses) {
  const std::uint32_t w = 1250, h = 4000;
  std::string rgba(std::size_t(w) * h * 4, static_cast<char>(255));
  auto png = velmora::encode_png(rgba, w, h);
  ASSERT_TRUE(png);
  // The input is 1250 * 4000 * 4 = 20,000,000 bytes, so the PNG must stay under 200,000.
  EXPECT_LT(png->size(), rgba.size() / 100);
  // With all bytes at 255 the picture is opaque as well as white, so it comes back as RGB.
  EXPECT_EQ(decode(*png).pixels, without_alpha(rgba));
}

TEST(PngEncode, SizesThatDoNotMatchThePixelsAreRefused) {
  std::string rgba(4 * 6, '\0');
  // The buffer holds 24 bytes, enough for 6 RGBA pixels. The pairs cover a zero width, a zero
  // height, a picture that needs less (2 × 2, 16 bytes), one that needs more (4 × 2, 32 bytes),
  // and a width whose byte count, 0x80000000 * 4, no longer fits in 32 bits.
  for (auto [w, h] : {std::pair{0u, 6u}, std::pair{6u, 0u}, std::pair{2u, 2u}, std::pair{4u, 2u}, std::pair{0x80000000u, 1u}}) {
    auto png = velmora::encode_png(rgba, w, h);
    EXPECT_FALSE(png) << w << "x" << h;
  }
  EXPECT_EQ(velmora::encode_png(rgba, 2, 2).error(), "像素数据和尺寸对不上：2 × 2 要 16 字节，收到 24");
}


TEST(PngEncode, PixelsSentAsRgbDecodeToTheSamePixels) {
  for (auto [w, h, threads] : {std::tuple{1u, 1u, 1u}, std::tuple{513u, 3001u, 3u}, std::tuple{7u, 2u, 8u}}) {
    std::string rgb = without_alpha(picture(w, h, true, w + h));
    // The last argument is the number of channels in the input; the calls above leave it out and
    // pass four bytes per pixel.
    auto png = velmora::encode_png(rgb, w, h, threads, 3);
    ASSERT_TRUE(png) << png.error();
    Decoded d = decode(*png);
    EXPECT_EQ(d.channels, 3);
    EXPECT_TRUE(d.pixels == rgb);
  }
  // A 2 × 2 RGB picture needs 12 bytes, so 11 is one short.
  EXPECT_FALSE(velmora::encode_png(std::string(11, '\0'), 2, 2, 0, 3));
  // Two bytes would match one pixel of two channels, so this refusal is about the channel count
  // and not about the size.
  EXPECT_FALSE(velmora::encode_png(std::string(2, '\0'), 1, 1, 0, 2));
}

// The bands of a picture as the page sends them: each encoded alone, in any order, then joined.
std::string in_bands(const std::string& pixels, std::uint32_t w, std::uint32_t h, unsigned channels, std::uint32_t parts) {
  std::vector<velmora::PngBand> bands;
  for (std::uint32_t part = 0; part < parts; ++part) {
    // The row range is half open, begin included and end not, so its length is end - begin and
    // both the offset and the length below scale by w * channels.
    auto [begin, end] = velmora::png_band_rows(h, part, parts);
    auto band = velmora::encode_png_band(std::string_view(pixels).substr(std::size_t(begin) * w * channels,
                                                                         std::size_t(end - begin) * w * channels),
                                         w, h, channels, part, parts);
    // EXPECT and an early return stand in for ASSERT, which works only in functions that return
    // void. The caller then gets an empty string.
    EXPECT_TRUE(band) << band.error();
    if (!band) return {};
    bands.push_back(std::move(*band));
  }
  // value() throws when the join was refused, which gtest reports as a failure of the running
  // test.
  return velmora::join_png_bands(bands, w, h, channels).value();
}

TEST(PngEncode, BandsEncodedApartJoinIntoOnePicture) {
  // One band, bands that split unevenly, a band of one row each.
  for (auto [w, h, channels, parts] : {std::tuple{300u, 200u, 3u, 1u}, std::tuple{333u, 1001u, 3u, 7u},
                                       std::tuple{64u, 5u, 4u, 5u}, std::tuple{1u, 9u, 4u, 2u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " channels " + std::to_string(channels) + " parts " +
                 std::to_string(parts));
    // The picture has random alpha, and for three channels it is dropped beforehand, because the
    // band encoder is told its channel count. Of the shapes above, 5 rows in 5 parts give one row
    // each, while 9 rows in 2 parts cannot divide evenly.
    std::string rgba = picture(w, h, false, w * 7 + h);
    std::string pixels = channels == 3 ? without_alpha(rgba) : rgba;
    Decoded d = decode(in_bands(pixels, w, h, channels, parts));
    EXPECT_EQ(d.height, int(h));
    EXPECT_EQ(d.channels, int(channels));
    EXPECT_TRUE(d.pixels == pixels);
  }
  // A band of the wrong size, a part past the last, more parts than rows.
  EXPECT_EQ(velmora::encode_png_band(std::string(10, '\0'), 2, 4, 3, 0, 2).error(),
            "像素数据和尺寸对不上：2 × 4 要 12 字节，收到 10");
  // 12 bytes would fit either half of a 2 × 4 RGB picture, so only the part number can be at
  // fault: with two parts, the valid numbers are 0 and 1.
  EXPECT_FALSE(velmora::encode_png_band(std::string(12, '\0'), 2, 4, 3, 2, 2));
  EXPECT_FALSE(velmora::encode_png_band(std::string(6, '\0'), 2, 1, 3, 0, 2));
}

// A transfer's waiters are plain numbers here; the program's are the parts' responders.
using Transfers = velmora::PngTransfers<int>;

// The defaults describe a 4 × 6 RGB picture of 72 bytes, so a third of it is 2 rows or 24 bytes.
// Tests override only the field they want to differ.
velmora::PngPart part_of(const std::string& id, std::uint32_t part, std::uint32_t parts, std::uint32_t w = 4,
                         std::uint32_t h = 6, unsigned channels = 3) {
  return velmora::PngPart{id, "/tmp/x.png", w, h, channels, part, parts};
}

// The size a part must have to be accepted, taken from the same row split that the encoder uses.
std::size_t band_bytes(const velmora::PngPart& p) {
  auto [begin, end] = velmora::png_band_rows(p.height, p.part, p.parts);
  return std::size_t(p.width) * (end - begin) * p.channels;
}

TEST(PngTransfer, PartsInAnyOrderMakeOneFileAndEveryPartIsAnswered) {
  Transfers t;
  const std::uint32_t w = 4, h = 6, parts = 3;
  std::string rgb = without_alpha(picture(w, h, true, 5));
  // Lives outside the loop so that each round can check what the round before returned.
  std::optional<velmora::PngTransferEnd<int>> end;
  for (std::uint32_t part : {2u, 0u, 1u}) {
    auto p = part_of("a", part, parts);
    auto arrival = t.arrive(p, band_bytes(p), int(part));
    ASSERT_TRUE(arrival.accepted) << arrival.accepted.error();
    EXPECT_TRUE(arrival.ended.empty());
    auto [begin, stop] = velmora::png_band_rows(h, part, parts);
    // Still empty on the second and third rounds, which proves that the first two bands did not
    // finish the transfer.
    EXPECT_FALSE(end);
    end = t.band_done(p, velmora::encode_png_band(std::string_view(rgb).substr(begin * w * 3, (stop - begin) * w * 3), w,
                                                  h, 3, part, parts));
  }
  ASSERT_TRUE(end && end->png);
  EXPECT_EQ(end->path, "/tmp/x.png");
  // Waiters come back in order of arrival, not of part number.
  EXPECT_EQ(end->waiting, (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(decode(*end->png).pixels == rgb);
  // A completed transfer is dropped from the table, so it takes no room from later ones.
  EXPECT_EQ(t.size(), 0u);
}

TEST(PngTransfer, APartThatDoesNotFitFailsTheTransferForEveryoneWaiting) {
  struct Case {
    const char* what;
    velmora::PngPart wrong;
    std::size_t bytes;  // 0: the band's own size
    std::string error;
  };
  for (const Case& c : {Case{"wrong size", part_of("a", 1, 3), 5, "像素数据和尺寸对不上：第 2 段要 24 字节，收到 5"},
                        Case{"another width", part_of("a", 1, 3, 5), 0, "图片分段不对"},
                        Case{"other channels", part_of("a", 1, 3, 4, 6, 4), 0, "图片分段不对"},
                        Case{"the same part again", part_of("a", 0, 3), 0, "图片分段不对"}}) {
    SCOPED_TRACE(c.what);
    Transfers t;
    auto first = part_of("a", 0, 3);
    ASSERT_TRUE(t.arrive(first, band_bytes(first), 1).accepted);
    // The cases with 0 send exactly the bytes their own shape calls for, so what is refused there
    // is the mismatch with the first part and not the length.
    auto arrival = t.arrive(c.wrong, c.bytes ? c.bytes : band_bytes(c.wrong), 2);
    ASSERT_FALSE(arrival.accepted);
    EXPECT_EQ(arrival.accepted.error(), c.error);
    ASSERT_EQ(arrival.ended.size(), 1u);
    // Only the earlier waiter is listed. The sender of the wrong part, 2, learns of the error
    // through accepted, so nobody is answered twice.
    EXPECT_EQ(arrival.ended[0].waiting, std::vector<int>{1});
    EXPECT_EQ(arrival.ended[0].png.error(), c.error);
    // Later parts are refused with the same error; the band of the first comes to nothing.
    auto late = part_of("a", 2, 3);
    EXPECT_EQ(t.arrive(late, band_bytes(late), 3).accepted.error(), c.error);
    EXPECT_FALSE(t.band_done(first, velmora::PngBand{}));
  }
}

TEST(PngTransfer, ABandThatFailsEndsTheTransferAndShapesThatCannotBeAreRefused) {
  Transfers t;
  auto a0 = part_of("a", 0, 2), a1 = part_of("a", 1, 2);
  ASSERT_TRUE(t.arrive(a0, band_bytes(a0), 1).accepted);
  ASSERT_TRUE(t.arrive(a1, band_bytes(a1), 2).accepted);
  // The second band fails while the first is still being encoded. The transfer ends at once for
  // both waiters instead of holding until the other band is in.
  auto end = t.band_done(a1, std::unexpected(std::string("PNG 压缩失败")));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->png.error(), "PNG 压缩失败");
  EXPECT_EQ(end->waiting, (std::vector<int>{1, 2}));
  // The first band turns up after the end. It must yield nothing, since its waiter has already had
  // its answer.
  EXPECT_FALSE(t.band_done(a0, velmora::PngBand{}));
  // In turn: no parts at all, a part number equal to the count, 7 parts for 6 rows, an empty id, 2
  // channels, and 65 parts although 100 rows could supply them.
  for (auto p : {part_of("b", 0, 0), part_of("b", 3, 3), part_of("b", 0, 7), part_of("", 0, 2), part_of("b", 0, 2, 4, 6, 2),
                 part_of("b", 0, 65, 4, 100)})
    EXPECT_FALSE(t.arrive(p, 12, 0).accepted);
}

TEST(PngTransfer, ANewTransferPushesOutTheOldestWhenTooManyAreOpen) {
  Transfers t;
  for (int i = 0; i < int(Transfers::kKept); ++i) {
    // Each id sends only the first of its two parts, so all of these transfers stay open and the
    // table fills up.
    auto p = part_of("t" + std::to_string(i), 0, 2);
    ASSERT_TRUE(t.arrive(p, band_bytes(p), i).accepted);
  }
  auto p = part_of("new", 0, 2);
  auto arrival = t.arrive(p, band_bytes(p), 99);
  ASSERT_TRUE(arrival.accepted);
  ASSERT_EQ(arrival.ended.size(), 1u);
  // Waiter 0 came with the first id, so the transfer opened earliest is the one given up. The
  // newcomer is accepted in the same call, which is why the size stays at the limit.
  EXPECT_EQ(arrival.ended[0].waiting, std::vector<int>{0});
  EXPECT_EQ(arrival.ended[0].png.error(), "图片的像素没有送完");
  EXPECT_EQ(t.size(), Transfers::kKept);
}

}  // namespace
