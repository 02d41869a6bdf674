/*
 * Builds the state only once a node key exists; a failed generation returns its error.
 */
#include "state/app_state.h"

namespace veltrane {

Result<std::unique_ptr<AppState>> AppState::create_with_fresh_node_key() {
  auto key = SigningKey::generate();
  if (!key) return std::move(key).take_error();
  return std::make_unique<AppState>(std::move(key).value());
}

}  // namespace veltrane
