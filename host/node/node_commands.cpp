#include "node/node_commands.h"

#include "crypto/base64.h"

namespace veltrane {

void add_node_commands(Router& router, NodeRuntime& node, AppState& state) {
  
  // None of these reads an argument; whatever the page sends is ignored.
  router.add("node_start", [&node](const CommandArgs&) -> Result<Json> { node.start(); return Json(); });
  router.add("node_stop", [&node](const CommandArgs&) -> Result<Json> { node.stop(); return Json(); });
  router.add("node_pause", [&node](const CommandArgs&) -> Result<Json> { node.pause(); return Json(); });
  router.add("node_resume", [&node](const CommandArgs&) -> Result<Json> { node.resume(); return Json(); });
  router.add("get_node_public_key", [&state](const CommandArgs&) -> Result<Json> {
    return Json(state.with_node_key([](const SigningKey& key) { return base64_encode(key.public_key()); }));
  });
}

}  // namespace veltrane
