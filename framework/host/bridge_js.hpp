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
  // Taken now, before any page script runs: a script that later replaces a
  // global (fetch above all, which sees the key) changes nothing here.
  var fetchRef = window.fetch, apply = Reflect.apply, stringify = JSON.stringify, parse = JSON.parse;
  var encode = encodeURIComponent, toText = String, responseText = Response.prototype.text;
  var thenRef = Promise.prototype.then, rejectRef = Promise.reject.bind(Promise), freeze = Object.freeze;
  var setTimer = window.setTimeout, MapRef = Map, mapGet = Map.prototype.get, mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete, floor = Math.floor, random = Math.random;
  function then(promise, onOk, onFail) { return apply(thenRef, promise, [onOk, onFail]); }
  var callbacks = new MapRef();
  var nextId = 1 + floor(random() * 1e6);
  function transformCallback(cb, once) {
    var id = nextId++;
    apply(mapSet, callbacks, [id, { cb: cb, once: !!once }]);
    return id;
  }
  function unregisterCallback(id) { apply(mapDelete, callbacks, [id]); }
  function runCallback(id, payload) {
    var entry = apply(mapGet, callbacks, [id]);
    if (!entry) return;
    if (entry.once) apply(mapDelete, callbacks, [id]);
    try { entry.cb(payload); } catch (e) { setTimer(function () { throw e; }); }
  }
  var BlobRef = Blob, BufferRef = ArrayBuffer, isView = ArrayBuffer.isView, blobBytes = Blob.prototype.arrayBuffer;
  var resolveRef = Promise.resolve.bind(Promise);
  function isBinary(v) { return v instanceof BlobRef || v instanceof BufferRef || isView(v); }
  function send(cmd, body, headers) {
    return then(apply(fetchRef, window, ['ipc://localhost/' + encode(cmd), {
      method: 'POST', body: body, headers: headers, cache: 'no-store'
    }]), function (res) {
      return then(apply(responseText, res, []), function (text) {
        var value = null;
        if (text.length) { try { value = parse(text); } catch (e) { value = text; } }
        if (res.ok) return value;
        throw value;
      });
    }, function (err) { throw toText(err && err.message || err); });
  }
  // options.body, when given, is sent as the request's raw bytes and the
  // arguments ride in a header: no base64, no JSON around large values.
  function invoke(cmd, args, options) {
    var body;
    try { body = stringify(args === undefined ? {} : args); }
    catch (e) { return rejectRef(toText(e && e.message || e)); }
    var headers = { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': KEY };
    var raw = options ? options.body : undefined;
    if (raw !== undefined) {
      if (!isBinary(raw)) return rejectRef('the raw body is not binary');
      headers['Content-Type'] = 'application/octet-stream';
      headers['Velmora-Invoke-Args'] = encode(body);
    }
    if (options && options.headers) {
      for (var k in options.headers) headers[k] = toText(options.headers[k]);
    }
    if (raw === undefined) return send(cmd, body, headers);
    // The engine ends the page when a blob is the body of a request to the
    // app's own scheme (measured with 1 MB): its bytes go instead.
    var bytes = raw instanceof BlobRef ? apply(blobBytes, raw, []) : resolveRef(raw);
    return then(bytes, function (b) { return send(cmd, b, headers); });
  }
  function convertFileSrc(path, protocol) {
    return (protocol || 'asset') + '://localhost/' + encodeURIComponent(path);
  }
  Object.defineProperty(window, '__VELMORA_IPC__', {
    value: freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      runCallback: runCallback,
      convertFileSrc: convertFileSrc,
      metadata: freeze({ currentWindow: { label: LABEL }, currentWebview: { windowLabel: LABEL, label: LABEL } })
    }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";
  return s;
}

}  // namespace fw
