// The page-side half of the start-up measurement, shared with the benchmark's
// reference program so both report the same moment.
#pragma once

namespace fw {

inline constexpr const char* kFirstPaintProbe = R"JS(
new PerformanceObserver((list) => {
  for (const e of list.getEntries())
    if (e.name === 'first-contentful-paint')
      window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + e.startTime));
}).observe({ type: 'paint', buffered: true });
)JS";

}  // namespace fw
