/*
 * Turns request text into a command with its arguments, and outcomes into answer text, with one
 * dump function serving both successes and errors.
 */
#include "app/invoke_codec.h"

#include "core/json_parse.h"

namespace veltrane {
namespace {

// Compact output; without the replace handler, dump throws on invalid UTF-8.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::optional<InvokeRequest> decode_invoke(std::string_view text) {
  Json body = parse_json(text);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return std::nullopt;
  // The name can be moved out because body is local. A present args is taken as it is, whatever
  // its JSON type, even null.
  InvokeRequest request{std::move(cmd->get_ref<std::string&>()), Json::object()};
  if (auto args = body.find("args"); args != body.end()) request.args = std::move(*args);
  return request;
}

std::string encode_answer(const Result<Json>& outcome) {
  if (!outcome) return encode_error(outcome.error());
  // Written around the value rather than copying it into a new document.
  return "{\"ok\":true,\"value\":" + dump(outcome.value()) + "}";
}

std::string encode_error(const std::string& text) {
  Json answer = Json::object();
  answer["ok"] = false;
  answer["error"] = text;
  return dump(answer);
}

}  // namespace veltrane
