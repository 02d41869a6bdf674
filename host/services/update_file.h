#pragma once
// What a signed update is, as its signature says: the file the release's
// signer named (the trusted comment's "file:NAME", as minisign writes it)
// and, by that name, the kind of installer. The address it was fetched from
// says only where it was: a signed .deb offered at an address ending in
// ".AppImage" is still a .deb.
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/update_installer.h"

namespace veltrane {

struct SignedUpdateFile {
  std::string name;
  UpdateKind kind;
};

// The signed file's name and kind; an error that says why when the comment
// names no file, or a file that no installation takes (a .deb must name
// its architecture, "_amd64.deb" or "_all.deb").
Result<SignedUpdateFile> signed_update_file(std::string_view trusted_comment);

// Whether this installation can put that update in place; the error says
// what it is and what this installation takes.
Status installation_takes(Installation installation, const SignedUpdateFile& file);

}  // namespace veltrane
