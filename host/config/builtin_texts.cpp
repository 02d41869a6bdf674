/*
 * Looks up a text by its exact path and answers a view into the table's own bytes, without copying
 * or decompressing.
 */
#include "config/builtin_texts.h"

#include <string>

#include "config/embedded_file.h"
#include "core/fatal.h"

namespace veltrane {

std::string_view builtin_text(std::string_view path) {
  for (const EmbeddedFile& f : builtin_text_table())
    if (f.path == path) return {reinterpret_cast<const char*>(f.data), f.size};
  fatal("built-in text " + std::string(path) + " is missing from this build");
}

}  // namespace veltrane
