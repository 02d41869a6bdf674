#include "node/node_commands.h"

#include "core/command.h"
#include "crypto/base64.h"

namespace veltrane {

void add_node_commands(Router& router, NodeRuntime& node, AppState& state) {
  // None of these reads an argument; whatever the page sends is ignored.
  command(router, {"node_start", Lane::node}, [&node] { node.start(); });
  command(router, {"node_stop", Lane::node}, [&node] { node.stop(); });
  command(router, {"node_pause", Lane::node}, [&node] { node.pause(); });
  command(router, {"node_resume", Lane::node}, [&node] { node.resume(); });
  command(router, {"get_node_public_key", Lane::node}, [&state] {
    return state.with_node_key([](const SigningKey& key) { return base64_encode(key.public_key()); });
  });
}

}  // namespace veltrane
