// The bridge's records as the page reads them: compact JSON objects whose keys
// keep the declared order.
#include "ai_image.hpp"

namespace velmora::ai_image {

// The order of the assignments is the order of the keys in the output, so moving a line changes
// the JSON. Every key is written, even when its value is empty.
ojson to_json(const DetectResult& r) {
  ojson o = ojson::object();
  o["python"] = r.python;
  o["python_version"] = r.python_version;
  o["root"] = r.root;
  o["pipeline"] = r.pipeline;
  o["comfy"] = r.comfy;
  o["ollama"] = r.ollama;
  o["ready"] = r.ready;
  o["hint"] = r.hint;
  o["python_slow"] = r.python_slow;
  return o;
}

// A listing made without reading titles, as for output images, still carries the title key. The
// modified value is in whole seconds since the Unix epoch, with 0 for anything earlier.
ojson to_json(const FileEntry& e) {
  ojson o = ojson::object();
  o["name"] = e.name;
  o["path"] = e.path;
  o["rel"] = e.rel;
  o["title"] = e.title;
  o["size"] = e.size;
  o["modified"] = e.modified;
  return o;
}

ojson to_json(const RunResult& r) {
  ojson o = ojson::object();
  o["ok"] = r.ok;
  o["code"] = r.code;
  o["stdout"] = r.stdout_text;
  o["stderr"] = r.stderr_text;
  o["timed_out"] = r.timed_out;
  return o;
}

ojson to_json(const LogLine& l) {
  ojson o = ojson::object();
  o["stream"] = l.stream;
  o["line"] = l.line;
  return o;
}

// Starting from an explicit array makes an empty list come out as [] and not null. The entries
// keep the order they are given in.
ojson to_json(const std::vector<FileEntry>& list) {
  ojson a = ojson::array();
  for (const auto& e : list) a.push_back(to_json(e));
  return a;
}

void respond_detect_result(const fw::Responder& r, const DetectResult& result) { r.resolve_ordered(to_json(result)); }

void respond_file_entries(const fw::Responder& r, const std::vector<FileEntry>& entries) {
  r.resolve_ordered(to_json(entries));
}

}  // namespace velmora::ai_image
