// The parts of a picture on their way to one PNG file. The page sends a long
// image's pixels in several requests at once, each a band of rows; each band
// is compressed as it arrives, and once every band is in they join into one
// file. The parts of one transfer must agree on what they describe; a part
// that does not, or a band that fails, fails the whole transfer, and every
// part waiting on it gets the error. At most a few transfers are kept at once:
// a page that went away mid-way leaves no more than that behind.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "png_encode.hpp"

namespace velmora {

struct PngPart {
  std::string transfer;  // chosen by the page, the same for every part
  std::string path;
  std::uint32_t width = 0, height = 0;
  unsigned channels = 4;
  std::uint32_t part = 0, parts = 1;
};

// What a finished (or failed) transfer leaves to do: the file to write, or
// the error, and everyone waiting for the answer.
template <class Waiter>
struct PngTransferEnd {
  std::string path;
  std::expected<std::string, std::string> png;
  std::vector<Waiter> waiting;
};

// Thread-safe: parts arrive on the main loop, bands are done on workers.
template <class Waiter>
class PngTransfers {
 public:
  static constexpr std::size_t kKept = 4;
  static constexpr std::uint32_t kMostParts = 64;

  // A part has arrived with `bytes` of pixels. On success the waiter waits for
  // the transfer's end and the band is to be encoded; on an error the caller
  // answers the waiter itself. A part that fails a transfer also ends it for
  // the parts already waiting, and a new transfer may push out the oldest
  // (`ended`: the caller answers those).
  struct Arrival {
    std::expected<void, std::string> accepted;
    std::vector<PngTransferEnd<Waiter>> ended;
  };

  Arrival arrive(const PngPart& p, std::size_t bytes, Waiter waiter) {
    std::lock_guard lock(mutex_);
    Arrival out;
    if (p.channels != 3 && p.channels != 4) {
      out.accepted = std::unexpected(std::string("像素只能是 RGB 或 RGBA"));
      return out;
    }
    if (p.parts == 0 || p.parts > kMostParts || p.part >= p.parts || p.parts > p.height || p.transfer.empty()) {
      out.accepted = std::unexpected(std::string("图片分段不对"));
      return out;
    }
    Entry* e = find(p.transfer);
    if (!e) {
      if (entries_.size() >= kKept) {
        // The oldest transfer is given up: its page has most likely gone.
        Entry& old = entries_.front();
        if (!old.failure) out.ended.push_back(fail(old, "图片的像素没有送完"));
        entries_.pop_front();
      }
      entries_.push_back(Entry{p, std::vector<std::optional<PngBand>>(p.parts), std::vector<bool>(p.parts, false), {}, {}});
      e = &entries_.back();
    }
    if (e->failure) {
      out.accepted = std::unexpected(*e->failure);
      return out;
    }
    const PngPart& s = e->shape;
    auto [begin, end] = png_band_rows(p.height, p.part, p.parts);
    const std::uint64_t want = std::uint64_t(p.width) * (end - begin) * p.channels;
    if (s.path != p.path || s.width != p.width || s.height != p.height || s.channels != p.channels ||
        s.parts != p.parts || e->arrived[p.part])
      out.accepted = std::unexpected(std::string("图片分段不对"));
    else if (bytes != want)
      out.accepted = std::unexpected("像素数据和尺寸对不上：第 " + std::to_string(p.part + 1) + " 段要 " +
                                     std::to_string(want) + " 字节，收到 " + std::to_string(bytes));
    if (!out.accepted) {
      // The transfer cannot finish without this part.
      out.ended.push_back(fail(*e, out.accepted.error()));
      return out;
    }
    e->arrived[p.part] = true;
    e->waiting.push_back(std::move(waiter));
    out.accepted = {};
    return out;
  }

  // The band of a part that was accepted is done; gives the transfer's end
  // once every band is in, or at the first failure.
  std::optional<PngTransferEnd<Waiter>> band_done(const PngPart& p, std::expected<PngBand, std::string> band) {
    std::lock_guard lock(mutex_);
    Entry* e = find(p.transfer);
    if (!e || e->failure) return std::nullopt;
    if (!band) return fail(*e, band.error());
    e->bands[p.part] = std::move(*band);
    for (const auto& b : e->bands)
      if (!b) return std::nullopt;
    std::vector<PngBand> bands;
    bands.reserve(e->bands.size());
    for (auto& b : e->bands) bands.push_back(std::move(*b));
    PngTransferEnd<Waiter> end{e->shape.path, join_png_bands(bands, e->shape.width, e->shape.height, e->shape.channels),
                               std::move(e->waiting)};
    erase(p.transfer);
    return end;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    PngPart shape;
    std::vector<std::optional<PngBand>> bands;
    std::vector<bool> arrived;
    std::vector<Waiter> waiting;
    std::optional<std::string> failure;
  };

  Entry* find(const std::string& id) {
    for (Entry& e : entries_)
      if (e.shape.transfer == id) return &e;
    return nullptr;
  }
  void erase(const std::string& id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->shape.transfer == id) {
        entries_.erase(it);
        return;
      }
  }
  // Kept, failed, so that later parts of it are refused with the same error
  // (until newer transfers push it out).
  PngTransferEnd<Waiter> fail(Entry& e, std::string error) {
    e.failure = error;
    e.bands.clear();
    return PngTransferEnd<Waiter>{e.shape.path, std::unexpected(std::move(error)), std::move(e.waiting)};
  }

  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace velmora
