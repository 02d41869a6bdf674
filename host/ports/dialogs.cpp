/*
 * Default answers for a shell that does not override these dialogs: each returns an error at once
 * and shows nothing.
 */
#include "ports/dialogs.h"

namespace veltrane {
namespace {
constexpr const char* kNoWindow = "there is no window to show a dialog in";
}

Status Dialogs::message(const std::string&, const std::string&) { return error(kNoWindow); }
Result<bool> Dialogs::confirm(const std::string&, const std::string&) { return error(kNoWindow); }
// An error rather than an empty result, which would read as a cancelled dialog.
Result<std::optional<std::string>> Dialogs::open_file(const std::string&) { return error(kNoWindow); }
Result<std::optional<std::string>> Dialogs::save_file(const std::string&, const std::string&) {
  return error(kNoWindow);
}
Status Dialogs::notify(const std::string&, const std::string&) { return error("NO_DESKTOP_NOTIFICATIONS"); }

}  // namespace veltrane
