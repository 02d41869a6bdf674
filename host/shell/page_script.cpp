#include "shell/page_script.h"

#include "config/builtin_texts.h"

namespace veltrane {

std::string compose_page_script(std::string_view transport_js, const Json& config) {
  std::string config_text = config.dump();
  // Keep the text safe inside an HTML script element.
  for (std::size_t p = 0; (p = config_text.find("</", p)) != std::string::npos; p += 3)
    config_text.replace(p, 2, "<\\/");
  std::string out = "(function () {\nconst bridgeConfig = " + config_text + ";\n";
  out += transport_js;
  out += "\n";
  out += builtin_text("/host/shell/page_bridge.js");
  out += "\n})();\n";
  // The components' page scripts, in the order the components are registered.
  out += builtin_text("/host/shell/opener_page.js");
  out += "\n";
  out += builtin_text("/host/shell/dialog_page.js");
  out += "\n";
  return out;
}

}  // namespace veltrane
