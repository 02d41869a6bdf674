#include "services/opener_component.h"

#include <cctype>
#include <string>

#include "core/json_result.h"

namespace veltrane {
namespace {

Result<std::string> string_arg(const Json& args, const char* key) {
  auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end() || !it->is_string()) return error(std::string("\"") + key + "\" must be a string");
  return it->get<std::string>();
}

bool names_a_program(const Json& args) {
  auto it = args.is_object() ? args.find("with") : args.end();
  return args.is_object() && it != args.end() && !it->is_null();
}

}  // namespace

bool url_may_be_opened(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::optional<Result<Json>> OpenerComponent::invoke(std::string_view command, const Json& args) {
  if (command == "open_url") {
    auto url = string_arg(args, "url");
    if (!url) return Result<Json>(std::move(url).take_error());
    // A page naming the program to run would be running programs of its choosing.
    if (names_a_program(args)) return Result<Json>(error("opening with a chosen program is not allowed"));
    if (!url_may_be_opened(*url)) return Result<Json>(error("only http, https, mailto and tel links can be opened"));
    return json_result(opener_.open_url(*url));
  }
  if (command == "reveal_item_in_dir") {
    auto paths = args.is_object() ? args.find("paths") : args.end();
    if (!args.is_object() || paths == args.end() || !paths->is_array() || paths->empty())
      return Result<Json>(error("\"paths\" must be a list of paths"));
    for (const auto& p : *paths) {
      if (!p.is_string()) return Result<Json>(error("\"paths\" must be a list of paths"));
      if (auto s = opener_.reveal_item(p.get<std::string>()); !s) return json_result(std::move(s));
    }
    return Result<Json>(Json());
  }
  if (command == "open_path") {
    auto path = string_arg(args, "path");
    if (!path) return Result<Json>(std::move(path).take_error());
    if (names_a_program(args)) return Result<Json>(error("opening with a chosen program is not allowed"));
    return json_result(opener_.open_folder(*path));
  }
  return std::nullopt;
}

}  // namespace veltrane
