#include "wallet/keystore_backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/json_parse.h"
#include "core/time_text.h"
#include "crypto/bytes.h"
#include "crypto/digest.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace veltrane {
namespace {

constexpr const char* kKeystoreFile = "wallet.json";
constexpr const char* kOwnerFile = "wallet.owner.json";
constexpr const char* kBackupFolder = "backups";
constexpr std::size_t kBackupsKept = 5;
constexpr const char* kUnknownOwner = "unknown";

std::string digest_of(std::string_view text) {
  const auto d = sha256(as_bytes(text));
  return hex_lower({d.data(), d.size()});
}

bool is_address(std::string_view text) {
  return text.size() == 42 && text.starts_with("0x") &&
         text.find_first_not_of("0123456789abcdef", 2) == std::string_view::npos;
}

// The address noted for this keystore text, if the note fits it.
std::optional<std::string> owner_of(const std::filesystem::path& folder, std::string_view keystore_text) {
  auto note = read_record_file(folder / kOwnerFile);
  if (!note) return std::nullopt;
  const Json j = parse_json(*note);
  if (!j.is_object()) return std::nullopt;
  auto address = j.find("address");
  auto digest = j.find("keystore_sha256");
  if (address == j.end() || !address->is_string() || digest == j.end() || !digest->is_string()) return std::nullopt;
  if (digest->get<std::string>() != digest_of(keystore_text) || !is_address(address->get<std::string>()))
    return std::nullopt;
  return address->get<std::string>();
}

// "wallet-20261215T163501.123456Z-0x….json": names sort in the order they
// were made, and say whose wallet each is ("unknown" when that is not known).
std::string backup_name(const std::string& owner) {
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  const UtcCalendar utc = utc_calendar(now);
  char text[64];
  std::snprintf(text, sizeof text, "wallet-%04d%02u%02uT%02u%02u%02u.%06lldZ", utc.year, utc.month, utc.day, utc.hour,
                utc.minute, utc.second, static_cast<long long>(micros));
  return std::string(text) + "-" + owner + ".json";
}

// The owner a backup's name gives; names of earlier versions, without one, give none.
std::optional<std::string> owner_in_name(const std::string& name) {
  const auto dash = name.rfind('-');
  if (dash == std::string::npos || !name.ends_with(".json")) return std::nullopt;
  std::string owner = name.substr(dash + 1, name.size() - dash - 1 - 5);
  return is_address(owner) ? std::optional(owner) : std::nullopt;
}

void prune(const std::filesystem::path& backups) {
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = text_of_path(it->path().filename());
    if (name.starts_with("wallet-") && name.ends_with(".json")) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), std::greater<>());  // newest first
  std::set<std::string> owners_seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto owner = owner_in_name(names[i]);
    const bool newest_of_its_wallet = owner && owners_seen.insert(*owner).second;
    if (i < kBackupsKept || !owner || newest_of_its_wallet) continue;
    std::filesystem::remove(backups / names[i], ec);
  }
}

}  // namespace

void note_keystore_owner(const std::filesystem::path& folder, std::string_view keystore_text,
                         std::string_view address) {
  if (owner_of(folder, keystore_text) == std::string(address)) return;
  const Json note{{"address", address}, {"keystore_sha256", digest_of(keystore_text)}};
  // Without the note a later backup of this keystore is only never pruned.
  [[maybe_unused]] auto written = write_file_atomically(folder / kOwnerFile, note.dump());
}

bool keep_backup_of_keystore(const std::filesystem::path& folder) {
  const auto current = folder / kKeystoreFile;
  std::error_code ec;
  if (!std::filesystem::exists(current, ec)) return true;
  auto text = read_record_file(current);
  if (!text) return true;  // nothing readable to keep (a folder, a pipe): it is no keystore
  const auto backups = folder / kBackupFolder;
  std::filesystem::create_directory(backups, ec);
  std::filesystem::permissions(backups, std::filesystem::perms::owner_all, ec);
  // A second name for the file about to be replaced: nothing is copied, and
  // the content is already on disk. A copy only where links are not possible.
  const auto backup = backups / backup_name(owner_of(folder, *text).value_or(kUnknownOwner));
  std::filesystem::create_hard_link(current, backup, ec);
  if (ec && !write_file_atomically(backup, *text)) return false;
  prune(backups);
  return true;
}

}  // namespace veltrane
