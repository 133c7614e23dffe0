#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <random>
#include <string>

#include "png_encode.hpp"

namespace {

// A picture read back by a decoder of its own: what any viewer would show.
struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::string pixels;  // rows without padding, channels as decoded
};

Decoded decode(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  Decoded d;
  if (!ok) {
    ADD_FAILURE() << "undecodable: " << (error ? error->message : "?");
    if (error) g_error_free(error);
    g_object_unref(loader);
    return d;
  }
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  d.width = gdk_pixbuf_get_width(pb);
  d.height = gdk_pixbuf_get_height(pb);
  d.channels = gdk_pixbuf_get_n_channels(pb);
  int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < d.height; ++y) d.pixels.append(reinterpret_cast<const char*>(px + y * stride), d.width * d.channels);
  g_object_unref(loader);
  return d;
}

std::string picture(std::uint32_t w, std::uint32_t h, bool opaque, unsigned seed) {
  std::mt19937 rng(seed);
  std::string rgba(std::size_t(w) * h * 4, '\0');
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<char>(rng());
  if (opaque)
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<char>(255);
  return rgba;
}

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
    std::string rgba = picture(c.w, c.h, c.opaque, c.w * 31 + c.h);
    auto png = velmora::encode_png(rgba, c.w, c.h, c.threads);
    ASSERT_TRUE(png) << png.error();
    Decoded d = decode(*png);
    EXPECT_EQ(d.width, int(c.w));
    EXPECT_EQ(d.height, int(c.h));
    // An opaque picture goes without its alpha channel.
    EXPECT_EQ(d.channels, c.opaque ? 3 : 4);
    EXPECT_TRUE(d.pixels == (c.opaque ? without_alpha(rgba) : rgba));
  }
}

TEST(PngEncode, APageOfFlatColourCompresses) {
  const std::uint32_t w = 1250, h = 4000;
  std::string rgba(std::size_t(w) * h * 4, static_cast<char>(255));
  auto png = velmora::encode_png(rgba, w, h);
  ASSERT_TRUE(png);
  EXPECT_LT(png->size(), rgba.size() / 100);
  EXPECT_EQ(decode(*png).pixels, without_alpha(rgba));
}

TEST(PngEncode, SizesThatDoNotMatchThePixelsAreRefused) {
  std::string rgba(4 * 6, '\0');
  for (auto [w, h] : {std::pair{0u, 6u}, std::pair{6u, 0u}, std::pair{2u, 2u}, std::pair{4u, 2u}, std::pair{0x80000000u, 1u}}) {
    auto png = velmora::encode_png(rgba, w, h);
    EXPECT_FALSE(png) << w << "x" << h;
  }
  EXPECT_EQ(velmora::encode_png(rgba, 2, 2).error(), "像素数据和尺寸对不上：2 × 2 要 16 字节，收到 24");
}

}  // namespace
