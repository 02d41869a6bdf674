/*
 * Registers the commands that lead to the native dialogs and notifications. Each handler takes its
 * texts from direct arguments or from an options object, calls the matching dialog and turns the
 * outcome into an answer. The four dialog commands are host-only and run in the dialogs lane,
 * while the notification command carries no such limit. The handlers hold a reference to the
 * dialogs object, which must therefore outlive the router's use of them.
 */
#include "services/dialog_component.h"

#include "core/command.h"

namespace veltrane {
namespace {

using Text = std::optional<std::string>;

// A text given directly, else the same member of the dialog options, else "".
std::string text_or_option(const Text& direct, const Json& options, const char* key) {
  // A direct text wins even when it is empty; the options count only when it is absent.
  if (direct) return *direct;
  // A member of another type is passed over like a missing one, so a title of 5 gives "".
  if (auto it = options.find(key); it != options.end() && it->is_string()) return it->get<std::string>();
  return "";
}

// Only a JSON true counts: a missing member, 1 or the string "true" all give false.
bool option_flag(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Keeps three outcomes apart: a failed dialog stays an error, a cancelled one becomes JSON null,
// and a chosen path becomes a JSON string.
Result<Json> path_answer(Result<std::optional<std::string>> chosen) {
  if (!chosen) return std::move(chosen).take_error();
  return *chosen ? Json(**chosen) : Json();
}

}  // namespace

void add_dialog_commands(Router& router, Dialogs& dialogs) {
  // The pages' notifications (when the participant allows them): title and body as text.
  command(
      router, {"notify", Lane::shell},
      [&dialogs](const std::string& title, const std::string& body) { return dialogs.notify(title, body); },
      str("title"), str("body"));
  command(
      router, {plugin_command("dialog", "message"), Lane::dialogs, PageAccess::host_only},
      [&dialogs](const Text& title, const Text& message, const Json& options) {
        // Title and message fall back separately, so one may come directly and the other from the
        // options.
        return dialogs.message(text_or_option(title, options, "title"), text_or_option(message, options, "message"));
      },
      opt_str("title"), opt_str("message"), opt_object("options"));
  command(
      router, {plugin_command("dialog", "confirm"), Lane::dialogs, PageAccess::host_only},
      [&dialogs](const Text& title, const Text& message, const Json& options) {
        return dialogs.confirm(text_or_option(title, options, "title"), text_or_option(message, options, "message"));
      },
      opt_str("title"), opt_str("message"), opt_object("options"));
  // One command serves both files and folders; the "directory" option decides which dialog
  // appears.
  command(
      router, {plugin_command("dialog", "open"), Lane::dialogs, PageAccess::host_only},
      [&dialogs](const Text& title, const Json& options) -> Result<Json> {
        if (option_flag(options, "directory")) {
          // The folder picker has no way to report an error, so this branch answers with a path or
          // null and does not need path_answer.
          auto chosen = dialogs.pick_folder();
          return chosen ? Json(*chosen) : Json();
        }
        return path_answer(dialogs.open_file(text_or_option(title, options, "title")));
      },
      opt_str("title"), opt_object("options"));
  command(
      router, {plugin_command("dialog", "save"), Lane::dialogs, PageAccess::host_only},
      [&dialogs](const Text& title, const Text& default_path, const Json& options) {
        // The dialog receives "defaultPath" as its suggested name, unchanged.
        return path_answer(dialogs.save_file(text_or_option(title, options, "title"),
                                             text_or_option(default_path, options, "defaultPath")));
      },
      opt_str("title"), opt_str("defaultPath"), opt_object("options"));
}

}  // namespace veltrane
