// The page side of the bridge, injected into the top frame of the app's own
// origin before any page script runs. The invoke key and the event key are
// drawn once per start and live only in this closure.
//
// What a page script could do to get at them, and what stops it:
// - Hook a prototype that a request object inherits from (a getter on
//   Object.prototype for one of fetch's init members sees the init object,
//   and so its headers): every object the bridge hands to fetch is made
//   without a prototype, and every built-in the bridge uses was taken before
//   any page script ran.
// - Call the bridge from another frame: a same-origin frame reaches the top
//   frame's objects, and from the host's side its calls look like the top
//   frame's own. So the bridge serves only the app's own scripts: the function
//   that calls it must come from one of the app's script files (never a frame's
//   script, an inline or evaluated one, or a built-in a call was routed
//   through), and host events are run only when the script that delivers them
//   carries the event key, which only the host knows. The host, for its part,
//   refuses a request that a frame sent of its own, key or not (its Referer
//   names the frame's document, not the top one: `sent_by_top_document`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The one call a host-evaluated script makes to hand the page a callback's
// payloads (a JSON array, ASCII-escaped).
inline std::string callback_script(std::string_view event_key, std::uint64_t handler, std::string_view payloads) {
  std::string s = "window.__VELMORA_IPC__&&window.__VELMORA_IPC__.runCallbacks(\"";
  s += event_key;
  s += "\",";
  s += std::to_string(handler);
  s += ",";
  s += payloads;
  s += ")";
  return s;
}

inline std::string bridge_script(std::string_view invoke_key, std::string_view event_key,
                                 std::string_view window_label) {
  std::string s = R"JS((function () {
  'use strict';
  if (window.top !== window || location.protocol !== 'velmora:' || location.host !== 'app') return;
  var KEY = ")JS";
  s += invoke_key;
  s += R"JS(";
  var EVENT_KEY = ")JS";
  s += event_key;
  s += R"JS(";
  var LABEL = ")JS";
  s += window_label;
  s += R"JS(";
  // Taken now, before any page script runs: a script that later replaces a
  // global (fetch above all, which sees the key) changes nothing here.
  var fetchRef = window.fetch, apply = Reflect.apply, stringify = JSON.stringify, parse = JSON.parse;
  var encode = encodeURIComponent, toText = String, responseText = Response.prototype.text;
  var responseOk = Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get;
  var thenRef = Promise.prototype.then, rejectRef = Promise.reject.bind(Promise), freeze = Object.freeze;
  var create = Object.create, defineProperty = Object.defineProperty, keysOf = Object.keys;
  var setTimer = window.setTimeout, MapRef = Map, mapGet = Map.prototype.get, mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete, floor = Math.floor, random = Math.random;
  var ErrorRef = Error, split = String.prototype.split, indexOf = String.prototype.indexOf;
  var startsWith = String.prototype.startsWith, isArray = Array.isArray;
  function then(promise, onOk, onFail) { return apply(thenRef, promise, [onOk, onFail]); }
  // Where the app's own script files are served from.
  var APP_SCRIPTS = location.protocol + '//' + location.host + '/assets/';
  // True when the function that called the bridge function running now comes
  // from one of the app's script files. The stack reads, one frame a line,
  // "name@location": the bridge's own frames (this script's location is
  // "user-script:…"), then its caller. A call routed through a built-in shows
  // that ("[native code]"), a script run from outside any file shows no
  // location, a frame's script its own. (The engine drops the frame of a
  // function that ends in "return f()" in strict code, so the app's own
  // callers never call the bridge that way.)
  function calledByApp() {
    var limit = ErrorRef.stackTraceLimit;
    var stack;
    try {
      ErrorRef.stackTraceLimit = 8;
      stack = new ErrorRef().stack;
    } catch (e) {
      return false;
    } finally {
      try { ErrorRef.stackTraceLimit = limit; } catch (e) { /* kept as it was */ }
    }
    if (typeof stack !== 'string') return false;
    var frames = apply(split, stack, ['\n']);
    for (var i = 0; i < frames.length; i++) {
      var at = apply(indexOf, frames[i], ['@']);
      if (at < 0) return false;
      if (apply(startsWith, frames[i], ['user-script:', at + 1])) continue;
      return apply(startsWith, frames[i], [APP_SCRIPTS, at + 1]);
    }
    return false;
  }
  var refusal = 'the bridge serves only the app\'s own scripts';
  var callbacks = new MapRef();
  var nextId = 1 + floor(random() * 1e6);
  function transformCallback(cb, once) {
    if (!calledByApp()) throw new ErrorRef(refusal);
    var id = nextId++;
    apply(mapSet, callbacks, [id, { cb: cb, once: !!once }]);
    return id;
  }
  function unregisterCallback(id) {
    if (!calledByApp()) throw new ErrorRef(refusal);
    apply(mapDelete, callbacks, [id]);
  }
  function runCallback(id, payload) {
    var entry = apply(mapGet, callbacks, [id]);
    if (!entry) return;
    if (entry.once) apply(mapDelete, callbacks, [id]);
    try { entry.cb(payload); } catch (e) { setTimer(function () { throw e; }); }
  }
  // The host's delivery of events and channel messages: several payloads for
  // one callback, in order.
  function runCallbacks(key, id, payloads) {
    if (key !== EVENT_KEY || !isArray(payloads)) return;
    for (var i = 0; i < payloads.length; i++) runCallback(id, payloads[i]);
  }
  var BlobRef = Blob, BufferRef = ArrayBuffer, isView = ArrayBuffer.isView, blobBytes = Blob.prototype.arrayBuffer;
  var resolveRef = Promise.resolve.bind(Promise);
  function isBinary(v) { return v instanceof BlobRef || v instanceof BufferRef || isView(v); }
  function send(cmd, body, headers) {
    var init = create(null);
    init.method = 'POST';
    init.body = body;
    init.headers = headers;
    init.cache = 'no-store';
    // The host admits a request whose Referer is the top document's whole address.
    init.referrerPolicy = 'unsafe-url';
    return then(apply(fetchRef, window, ['ipc://localhost/' + encode(cmd), init]), function (res) {
      return then(apply(responseText, res, []), function (text) {
        var value = null;
        if (text.length) { try { value = parse(text); } catch (e) { value = text; } }
        if (apply(responseOk, res, [])) return value;
        throw value;
      });
    }, function (err) { throw toText(err && err.message || err); });
  }
  // options.body, when given, is sent as the request's raw bytes and the
  // arguments ride in a header: no base64, no JSON around large values.
  function invoke(cmd, args, options) {
    if (!calledByApp()) return rejectRef(refusal);
    var body;
    try { body = stringify(args === undefined ? {} : args); }
    catch (e) { return rejectRef(toText(e && e.message || e)); }
    var headers = create(null);
    headers['Content-Type'] = 'application/json';
    var raw = options ? options.body : undefined;
    if (raw !== undefined) {
      if (!isBinary(raw)) return rejectRef('the raw body is not binary');
      headers['Content-Type'] = 'application/octet-stream';
      headers['Velmora-Invoke-Args'] = encode(body);
    }
    var extra = options ? options.headers : undefined;
    if (extra) {
      var names = keysOf(extra);
      for (var i = 0; i < names.length; i++) headers[toText(names[i])] = toText(extra[names[i]]);
    }
    // Last, so that no header the caller names can stand in for it.
    headers['Velmora-Invoke-Key'] = KEY;
    if (raw === undefined) return send(cmd, body, headers);
    // The engine ends the page when a blob is the body of a request to the
    // app's own scheme (measured with 1 MB): its bytes go instead.
    var bytes = raw instanceof BlobRef ? apply(blobBytes, raw, []) : resolveRef(raw);
    return then(bytes, function (b) { return send(cmd, b, headers); });
  }
  function convertFileSrc(path, protocol) {
    return (protocol || 'asset') + '://localhost/' + encode(path);
  }
  defineProperty(window, '__VELMORA_IPC__', {
    value: freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      runCallbacks: runCallbacks,
      convertFileSrc: convertFileSrc,
      metadata: freeze({ currentWindow: freeze({ label: LABEL }),
                         currentWebview: freeze({ windowLabel: LABEL, label: LABEL }) })
    }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";
  return s;
}

}  // namespace fw
