/*
 * Turns the JSON arguments of a call into typed values, or into an error text naming the command,
 * the key and the fault, and carries the call's answer back. The `arg_` functions demand a value,
 * while the `opt_` ones let a missing or null one pass as empty; both look it up through `find`.
 * Answers go through `Responder`, whose state sits behind a shared pointer with a done flag, so
 * the sink is called at most once per call.
 */
#include "fw.hpp"

namespace fw {

// Key `path` of command `open` gives "invalid args `path` for command `open`: " and then the
// fault.
std::string invalid_args(std::string_view cmd, std::string_view key, std::string_view fault) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += cmd;
  s += "`: ";
  s += fault;
  return s;
}

// Strings are dumped as JSON, so quotes and control characters in them come out escaped. Arrays
// and objects are named by kind alone, which keeps their contents out of the message.
static std::string type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

static std::string wrong_type(const json& v, std::string_view want) {
  return "invalid type: " + type_name(v) + ", expected " + std::string(want);
}

// The value under `key`, or nullptr when the key is missing or null.
static const json* find(const Invocation& inv, std::string_view key) {
  if (!inv.args.is_object()) return nullptr;
  auto it = inv.args.find(key);
  if (it == inv.args.end() || it->is_null()) return nullptr;
  return &*it;
}

// For a required argument only a missing key is missing: null is a value of
// the wrong type, and the error says so.
static bool is_null(const Invocation& inv, std::string_view key) {
  if (!inv.args.is_object()) return false;
  auto it = inv.args.find(key);
  return it != inv.args.end() && it->is_null();
}

// For use after `find` gave nullptr, which does not tell null from absent. A null `path` reads
// "invalid type: null, expected a string", an absent one "command open missing required key path".
// Arguments that are not an object count as absent.
static std::unexpected<std::string> missing(const Invocation& inv, std::string_view key, std::string_view want) {
  if (is_null(inv, key)) return std::unexpected(invalid_args(inv.cmd, key, wrong_type(json(), want)));
  return std::unexpected(
      invalid_args(inv.cmd, key, "command " + inv.cmd + " missing required key " + std::string(key)));
}

std::expected<bool, std::string> arg_bool(const Invocation& inv, std::string_view key) {
  const json* v = find(inv, key);
  if (!v) return missing(inv, key, "a boolean");
  if (!v->is_boolean()) return std::unexpected(invalid_args(inv.cmd, key, wrong_type(*v, "a boolean")));
  return v->get<bool>();
}

std::expected<std::string, std::string> arg_string(const Invocation& inv, std::string_view key) {
  const json* v = find(inv, key);
  if (!v) return missing(inv, key, "a string");
  if (!v->is_string()) return std::unexpected(invalid_args(inv.cmd, key, wrong_type(*v, "a string")));
  return v->get<std::string>();
}

std::expected<std::uint64_t, std::string> arg_u64(const Invocation& inv, std::string_view key) {
  const json* v = find(inv, key);
  if (!v) return missing(inv, key, "u64");
  // The JSON parser stores 7 as unsigned, but a value built in code from an `int` is held as
  // signed, so signed values pass too unless negative. -1 is refused, and so is 7.0, which is a
  // float.
  if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
    return std::unexpected(invalid_args(inv.cmd, key, wrong_type(*v, "u64")));
  return v->get<std::uint64_t>();
}

std::expected<std::vector<std::string>, std::string> arg_strings(const Invocation& inv, std::string_view key) {
  const json* v = find(inv, key);
  if (!v) return missing(inv, key, "a sequence");
  if (!v->is_array()) return std::unexpected(invalid_args(inv.cmd, key, wrong_type(*v, "a sequence")));
  std::vector<std::string> out;
  out.reserve(v->size());
  // One item of another type fails the whole list, and the error names that item's type. An empty
  // array gives an empty list.
  for (const auto& item : *v) {
    if (!item.is_string()) return std::unexpected(invalid_args(inv.cmd, key, wrong_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Only absence is forgiven: a number under the key is still an error, the one `arg_string` gives.
std::expected<std::optional<std::string>, std::string> opt_string(const Invocation& inv, std::string_view key) {
  if (!find(inv, key)) return std::optional<std::string>{};
  auto v = arg_string(inv, key);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::string>(std::move(*v));
}

std::expected<std::optional<std::uint64_t>, std::string> opt_u64(const Invocation& inv, std::string_view key) {
  if (!find(inv, key)) return std::optional<std::uint64_t>{};
  auto v = arg_u64(inv, key);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::uint64_t>(*v);
}

// Accepts a value of any type, so it has no error of its own. The caller cannot tell null from a
// missing key.
std::expected<std::optional<json>, std::string> opt_json(const Invocation& inv, std::string_view key) {
  const json* v = find(inv, key);
  if (!v) return std::optional<json>{};
  return std::optional<json>(*v);
}

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Responder::deliver(bool ok, std::string body) const {
  if (!state_) return;
  bool expected = false;
  // The swap is atomic: of two threads answering at once, one gets past here and the other's
  // answer is dropped silently. The flag is set before the sink runs, so an answer given from
  // inside the sink is dropped too.
  if (!state_->done.compare_exchange_strong(expected, true)) return;
  if (state_->sink) state_->sink(ok, std::move(body));
}

template <class Json>
static std::pair<bool, std::string> answer_text(const Json& value) {
  try {
    return {true, value.dump(-1, ' ', true)};
  } catch (const std::exception& e) {
    // A value the JSON writer refuses (such as text that is not UTF-8) rejects the call.
    return {false, json(std::string(e.what())).dump(-1, ' ', true, json::error_handler_t::replace)};
  }
}

void Responder::resolve(const json& value) const {
  // `ok` comes from the writer: a value that cannot be written reaches the sink as a rejection.
  auto [ok, body] = answer_text(value);
  deliver(ok, std::move(body));
}

void Responder::resolve_ordered(const nlohmann::ordered_json& value) const {
  auto [ok, body] = answer_text(value);
  deliver(ok, std::move(body));
}

// The message travels as a JSON string, like any other answer body; bytes that are not UTF-8 are
// replaced rather than thrown on.
void Responder::reject(std::string_view message) const {
  deliver(false, json(std::string(message)).dump(-1, ' ', true, json::error_handler_t::replace));
}

// Turns true when an answer is claimed, which can be before the sink has returned.
bool Responder::answered() const { return state_ && state_->done.load(); }

}  // namespace fw
