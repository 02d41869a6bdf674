#pragma once
// The update endpoint's answer, read for one platform.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace veltrane {

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
  Json raw;
};

// "linux-x86_64" on this build.
std::string update_platform_key();
// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in.
std::string update_request_url(std::string_view endpoint_template, std::string_view current_version);
// nullopt when the answer offers nothing newer than current_version.
Result<std::optional<UpdateOffer>> read_update_answer(std::string_view body, std::string_view current_version);
// Whether a signature's trusted comment names `version`: a "version:V"
// word, or the signed file's name ("file:NAME", as minisign writes it) with
// the version in it standing alone ("veltrane-node_0.2.0_amd64.deb").
bool signed_for_version(std::string_view trusted_comment, std::string_view version);
// The signed file's name in a trusted comment: minisign writes
// "timestamp:T\tfile:NAME[\thashed]", and a name may hold spaces
// ("Veltrane Node_0.2.0_x64-setup.exe"), so it runs to the next tab.
std::string_view signed_file_name(std::string_view trusted_comment);
// Semantic-version order: negative, zero or positive. nullopt for text that is no version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace veltrane
