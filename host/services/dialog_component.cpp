#include "services/dialog_component.h"

namespace veltrane {
namespace {

// A text member of the arguments (or of their "options"), "" when absent.
std::string text_of(const Json& args, const char* key) {
  if (!args.is_object()) return "";
  if (auto it = args.find(key); it != args.end() && it->is_string()) return it->get<std::string>();
  if (auto options = args.find("options"); options != args.end() && options->is_object())
    if (auto it = options->find(key); it != options->end() && it->is_string()) return it->get<std::string>();
  return "";
}

bool flag_of(const Json& args, const char* key) {
  if (!args.is_object()) return false;
  auto options = args.find("options");
  if (options == args.end() || !options->is_object()) return false;
  auto it = options->find(key);
  return it != options->end() && it->is_boolean() && it->get<bool>();
}

Result<Json> path_answer(Result<std::optional<std::string>> chosen) {
  if (!chosen) return std::move(chosen).take_error();
  return *chosen ? Json(**chosen) : Json();
}

}  // namespace

std::optional<Result<Json>> DialogComponent::invoke(std::string_view command, const Json& args) {
  const std::string title = text_of(args, "title");
  if (command == "message") {
    auto shown = dialogs_.message(title, text_of(args, "message"));
    if (!shown) return Result<Json>(std::move(shown).take_error());
    return Result<Json>(Json());
  }
  if (command == "confirm") {
    auto answer = dialogs_.confirm(title, text_of(args, "message"));
    if (!answer) return Result<Json>(std::move(answer).take_error());
    return Result<Json>(Json(*answer));
  }
  if (command == "open") {
    if (flag_of(args, "directory")) {
      auto chosen = dialogs_.pick_folder();
      return Result<Json>(chosen ? Json(*chosen) : Json());
    }
    return path_answer(dialogs_.open_file(title));
  }
  if (command == "save") return path_answer(dialogs_.save_file(title, text_of(args, "defaultPath")));
  return std::nullopt;
}

}  // namespace veltrane
