/*
 * Turns the file name in a signature's trusted comment into a kind of installer, then decides
 * whether an installation can take it. signed_update_file comes first and refuses path-like names,
 * unknown extensions and .deb files for other architectures; installation_takes then compares its
 * result with the installation. Refusals are worded as clauses that continue a caller's own
 * introduction.
 */
#include "services/update_file.h"

#include <cctype>

#include "services/update_manifest.h"

namespace veltrane {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* kind_text(UpdateKind kind) {
  switch (kind) {
    case UpdateKind::appimage:
      return "an AppImage";
    case UpdateKind::deb:
      return "a .deb package";
    case UpdateKind::windows_installer:
      return "a Windows installer";
  }
  return "an update";
}

const char* installation_text(Installation installation) {
  switch (installation) {
    case Installation::appimage:
      return "this installation is an AppImage and takes only an AppImage";
    case Installation::deb:
      return "this installation is a .deb package and takes only a .deb for amd64";
    case Installation::windows_installer:
      return "this installation takes only its Windows installer";
    case Installation::unpackaged:
      return "this copy of the program was not installed as an AppImage or a package and cannot update itself";
  }
  return "";
}

}  // namespace

Result<SignedUpdateFile> signed_update_file(std::string_view trusted_comment) {
  // A view into trusted_comment; the results below copy it into their own string.
  const std::string_view name = signed_file_name(trusted_comment);
  if (name.empty()) return error("its signature names no file");
  if (name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
    return error("its signature names no plain file name");
  // Serves the extension and architecture tests; the result keeps the name's own case.
  const std::string lowered = lower(name);
  if (lowered.ends_with(".appimage")) return SignedUpdateFile{std::string(name), UpdateKind::appimage};
  if (lowered.ends_with(".exe")) return SignedUpdateFile{std::string(name), UpdateKind::windows_installer};
  if (lowered.ends_with(".deb")) {
    const auto underscore = lowered.rfind('_');
    // For "app_0.2.0_amd64.deb" (19 characters, last underscore at 9) this takes 19 - 4 - 9 - 1 =
    // 5 characters from 10: "amd64". Without an underscore it stays empty and is refused below.
    const std::string arch = underscore == std::string::npos ? std::string() : lowered.substr(underscore + 1, lowered.size() - 4 - underscore - 1);
    if (arch != "amd64" && arch != "all")
      return error("its signed file " + std::string(name) + " is a .deb for " + (arch.empty() ? "no named architecture" : arch) +
                   ", not for amd64");
    return SignedUpdateFile{std::string(name), UpdateKind::deb};
  }
  return error("its signed file " + std::string(name) + " is no AppImage, .deb package or Windows installer");
}

Status installation_takes(Installation installation, const SignedUpdateFile& file) {
  // An unpackaged installation matches no pair, so it is refused whatever the file.
  const bool takes = (installation == Installation::appimage && file.kind == UpdateKind::appimage) ||
                     (installation == Installation::deb && file.kind == UpdateKind::deb) ||
                     (installation == Installation::windows_installer && file.kind == UpdateKind::windows_installer);
  if (takes) return done();
  return error("its signed file " + file.name + " is " + kind_text(file.kind) + ", and " +
               installation_text(installation));
}

}  // namespace veltrane
