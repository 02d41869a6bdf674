/*
 * Writes the whole settings object into the source of a JavaScript module that freezes it, nested
 * objects included, so that no importing script can change the values another one reads.
 */
#include "config/page_settings.h"

namespace veltrane {

std::string page_settings_module(const Deployment& deployment) {
  // Invalid UTF-8 in a setting becomes U+FFFD, where dump would by default throw.
  return "// The deployment's settings, made by the host from its settings file.\n"
         "const freeze = (o) => { Object.values(o).forEach((v) => v && typeof v === 'object' && freeze(v)); return "
         "Object.freeze(o); };\n"
         "export const deployment = freeze(" +
         deployment.all.dump(-1, ' ', false, Json::error_handler_t::replace) + ");\nexport default deployment;\n";
}

}  // namespace veltrane
