/*
 * Carries an update through three steps, check, download and install, joined by a number (rid)
 * that check hands out and the later calls give back. check stores an offer in pending_; download
 * fetches it, verifies it and only then marks the entry verified; install refuses an entry without
 * that mark. mutex_ guards the settings, pending_ and the rid counter, and is not held during
 * network or file work. configure must come before check, which otherwise fails.
 */
#include "services/updater_component.h"

#include "config/identity.h"
#include "core/command.h"
#include "crypto/bytes.h"
#include "platform/http_client.h"
#include "platform/mapped_file.h"
#include "platform/update_installer.h"
#include "services/minisign.h"
#include "services/update_file.h"

namespace veltrane {
namespace {
constexpr std::uint64_t kProgressStep = 256 * 1024;  // coalesce progress events
}

void UpdaterComponent::configure(UpdaterSettings settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

void add_updater_commands(Router& router, UpdaterComponent& updater) {
  command(router, {plugin_command("updater", "check"), Lane::updater}, [&updater] { return updater.check(); });
  command(
      router, {plugin_command("updater", "download"), Lane::updater},
      [&updater](std::int32_t rid) { return updater.download(rid); }, i32("rid"));
  command(
      router, {plugin_command("updater", "install"), Lane::updater},
      [&updater](std::int32_t rid) { return updater.install(rid); }, i32("rid"));
  // Install runs only if the download, with its checks, succeeded; otherwise that error is the
  // answer.
  command(
      router, {plugin_command("updater", "download_and_install"), Lane::updater},
      [&updater](std::int32_t rid) -> Status {
        if (auto downloaded = updater.download(rid); !downloaded) return downloaded;
        return updater.install(rid);
      },
      i32("rid"));
}

Result<Json> UpdaterComponent::check() {
  std::optional<UpdaterSettings> settings;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the request below runs without the lock and a concurrent configure cannot
    // change the settings halfway.
    settings = settings_;
  }
  if (!settings) return error("the updater has no settings yet");
  // Null stands for no update, whether checks are switched off or nothing newer exists.
  if (!settings->active) return Json();
  const std::string current(identity::kVersion);
  auto body = http_get(update_request_url(settings->endpoint, current));
  if (!body) return error("the update check failed: " + body.error());
  auto offer = read_update_answer(*body, current);
  if (!offer) return std::move(offer).take_error();
  if (!*offer) return Json();
  std::lock_guard lock(mutex_);
  const int rid = next_rid_++;
  Json meta = Json::object();
  meta["rid"] = rid;
  meta["currentVersion"] = current;
  meta["version"] = (*offer)->version;
  meta["date"] = (*offer)->pub_date.empty() ? Json() : Json((*offer)->pub_date);
  meta["body"] = (*offer)->notes.empty() ? Json() : Json((*offer)->notes);
  meta["rawJson"] = (*offer)->raw;
  // Moved only now, since the lines above still read the offer. The rid is fresh, so emplace meets
  // no earlier entry.
  pending_.emplace(rid, Pending{std::move(**offer), std::nullopt});
  return meta;
}

Status UpdaterComponent::download(int rid) {
  UpdateOffer offer;
  std::string pubkey;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(rid);
    if (it == pending_.end() || !settings_) return error("no such update");
    offer = it->second.offer;
    pubkey = settings_->pubkey;
  }
  auto folder = update_download_folder();
  if (!folder) return error("the update download failed: " + folder.error());
  // Named by rid alone: no text from the endpoint's answer enters the path.
  const auto file = *folder / ("update-" + std::to_string(rid) + ".download");
  auto progress = [&](const char* kind, Json data) {
    events_.emit("updater:progress",
                 Json{{"rid", rid}, {"event", Json{{"event", kind}, {"data", std::move(data)}}}}.dump());
  };
  bool started = false;
  std::uint64_t reported = 0, received = 0;
  auto got =
      http_download(offer.url, file, kMaxUpdateBytes, [&](std::uint64_t so_far, std::optional<std::uint64_t> total) {
        received = so_far;
        if (!started) {
          started = true;
          progress("Started", Json{{"contentLength", total ? Json(*total) : Json()}});
        }
        // With callbacks at 100000, 200000 and 300000 bytes, only the third reaches the step of
        // 262144, and it reports 300000 at once.
        if (received - reported >= kProgressStep) {
          progress("Progress", Json{{"chunkLength", received - reported}});
          reported = received;
        }
      });
  if (!got) return error("the update download failed: " + got.error());
  // Sends the remainder below one step, so that the chunk lengths add up to the bytes received.
  if (received > reported) progress("Progress", Json{{"chunkLength", received - reported}});
  auto refused = [&](const std::string& why) {
    std::error_code ec;
    // The error_code form does not throw when removal fails, so the reason for the refusal still
    // reaches the caller.
    std::filesystem::remove(file, ec);
    return error("the update was refused: " + why);
  };
  auto mapped = MappedFile::open(file);
  if (!mapped) return refused(mapped.error());
  // Must come before the comment is read: the checks that follow rest on its text being signed.
  auto comment = minisign_verify(pubkey, offer.signature, mapped->bytes());
  if (!comment) return refused(comment.error());
  // The version is in the unsigned answer: what runs must be the release the
  // signer named, or an older signed release could come back as a newer one.
  if (!signed_for_version(*comment, offer.version))
    return refused("its signature names another release than version " + offer.version);
  // What the file is comes from what was signed, never from its address.
  auto signed_file = signed_update_file(*comment);
  if (!signed_file) return refused(signed_file.error());
  if (auto takes = installation_takes(this_installation(), *signed_file); !takes) return refused(takes.error());
  progress("Finished", Json::object());
  std::lock_guard lock(mutex_);
  // The one place that sets the mark install looks for, reached after every check above has
  // passed.
  pending_[rid].verified = Verified{file, signed_file->kind};
  return done();
}

Status UpdaterComponent::install(int rid) {
  Verified verified{};
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) return error("no such update");
    if (!it->second.verified) return error("the update has not been downloaded and verified");
    verified = *it->second.verified;
  }
  auto installed = install_verified_update(verified.kind, verified.file);
  if (!installed) return std::move(installed).take_error();
  // After these two results the running process is still the old program, so it restarts; other
  // results end without a restart.
  if (*installed == UpdateInstall::replaced_running_file || *installed == UpdateInstall::installed_package)
    return process_.restart();
  return done();
}

}  // namespace veltrane
