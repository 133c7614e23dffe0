// The page side of the bridge, injected into the top frame of the app's own
// origin before any page script runs. The invoke key is drawn once per start and
// lives only in this closure.
#pragma once

#include <string>
#include <string_view>

namespace fw {

inline std::string bridge_script(std::string_view invoke_key, std::string_view window_label) {
  std::string s = R"JS((function () {
  if (window.top !== window || location.protocol !== 'velmora:' || location.host !== 'app') return;
  var KEY = ")JS";
  s += invoke_key;
  s += R"JS(";
  var LABEL = ")JS";
  s += window_label;
  s += R"JS(";
  var callbacks = new Map();
  var nextId = 1 + Math.floor(Math.random() * 1e6);
  function transformCallback(cb, once) {
    var id = nextId++;
    callbacks.set(id, { cb: cb, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, payload) {
    var entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try { entry.cb(payload); } catch (e) { setTimeout(function () { throw e; }); }
  }
  function invoke(cmd, args, options) {
    var body;
    try { body = JSON.stringify(args === undefined ? {} : args); }
    catch (e) { return Promise.reject(String(e && e.message || e)); }
    var headers = { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': KEY };
    if (options && options.headers) {
      for (var k in options.headers) headers[k] = String(options.headers[k]);
    }
    return fetch('ipc://localhost/' + encodeURIComponent(cmd), {
      method: 'POST', body: body, headers: headers, cache: 'no-store'
    }).then(function (res) {
      return res.text().then(function (text) {
        var value = null;
        if (text.length) { try { value = JSON.parse(text); } catch (e) { value = text; } }
        if (res.ok) return value;
        throw value;
      });
    }, function (err) { throw String(err && err.message || err); });
  }
  function convertFileSrc(path, protocol) {
    return (protocol || 'asset') + '://localhost/' + encodeURIComponent(path);
  }
  Object.defineProperty(window, '__VELMORA_IPC__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      runCallback: runCallback,
      convertFileSrc: convertFileSrc,
      metadata: Object.freeze({ currentWindow: { label: LABEL }, currentWebview: { windowLabel: LABEL, label: LABEL } })
    }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";
  return s;
}

}  // namespace fw
