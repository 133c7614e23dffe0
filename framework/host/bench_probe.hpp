// The page-side half of the start-up measurement, shared with the benchmark's
// reference program so both report the same moment.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fw {

inline constexpr const char* kFirstPaintProbe = R"JS(
new PerformanceObserver((list) => {
  for (const e of list.getEntries())
    if (e.name === 'first-contentful-paint')
      window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + e.startTime));
}).observe({ type: 'paint', buffered: true });
)JS";

// The moment a document's text is painted in a text area (or the editor's
// content): the first frame after the one in which `marker` is there. Used
// instead of the first contentful paint when VELMORA_BENCH_PAINT_TEXT names the
// marker, so that a start with a file is timed to what the writer waits for.
inline std::string text_paint_probe(std::string_view marker) {
  std::string s = "(function () {\n  var marker = ";
  s += nlohmann::json(std::string(marker)).dump(-1, ' ', true);
  s += R"JS(;
  var post = function () {
    window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + performance.now()));
  };
  var shown = function () {
    var areas = document.querySelectorAll('textarea, .cm-content');
    for (var i = 0; i < areas.length; i++) {
      var t = areas[i].value !== undefined ? areas[i].value : areas[i].textContent;
      if (t && t.indexOf(marker) >= 0) return true;
    }
    return false;
  };
  var tick = function () {
    if (shown()) requestAnimationFrame(function () { setTimeout(post, 0); });
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
)JS";
  return s;
}

}  // namespace fw
