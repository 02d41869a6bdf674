#include "node/node_commands.h"

#include "core/command.h"
#include "crypto/base64.h"

namespace veltrane {

void add_node_commands(Router& router, NodeRuntime& node, AppState& state, EngineLease& lease) {
  // None of these four reads an argument; whatever the page sends is ignored.
  command(router, {"node_start", Lane::node}, [&node] { node.start(); });
  command(router, {"node_stop", Lane::node}, [&node] { node.stop(); });
  command(router, {"node_pause", Lane::node}, [&node] { node.pause(); });
  command(router, {"node_resume", Lane::node}, [&node] { node.resume(); });
  command(router, {"get_node_public_key", Lane::node}, [&state] {
    return state.with_node_key([](const SigningKey& key) { return base64_encode(key.public_key()); });
  });
  // The engine runs in the page that holds the lease: {held, handover}.
  command(
      router, {"engine_claim", Lane::node},
      [&lease](const std::string& page) {
        const auto answer = lease.claim(page);
        return Json{{"held", answer.held}, {"handover", answer.handover}};
      },
      str("page"));
  command(router, {"engine_release", Lane::node}, [&lease](const std::string& page) { lease.release(page); },
          str("page"));
}

}  // namespace veltrane
