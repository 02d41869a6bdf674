#include "wallet/wallet_commands.h"

#include "core/json_result.h"
#include "wallet/wallet.h"

namespace veltrane {

void add_wallet_commands(Router& router, AppState& state) {
  router.add("wallet_create", [&state](const CommandArgs&) -> Result<Json> {
    auto created = wallet_create(state);
    if (!created) return std::move(created).take_error();
    return Json::array({created->phrase, created->address});
  });
  router.add("wallet_recover", [&state](const CommandArgs& args) -> Result<Json> {
    auto phrase = args.string("mnemonicPhrase");
    if (!phrase) return std::move(phrase).take_error();
    auto pin = args.string("pin");
    if (!pin) return std::move(pin).take_error();
    return json_result(wallet_recover(state, *phrase, *pin));
  });
  router.add("wallet_public_key", [&state](const CommandArgs&) { return json_result(wallet_public_key(state)); });
  router.add("wallet_exists", [](const CommandArgs&) -> Result<Json> { return Json(wallet_exists()); });
  router.add("wallet_save", [&state](const CommandArgs& args) -> Result<Json> {
    auto pin = args.string("pin");
    if (!pin) return std::move(pin).take_error();
    return json_result(wallet_save(state, *pin));
  });
  router.add("wallet_load", [&state](const CommandArgs& args) -> Result<Json> {
    auto pin = args.string("pin");
    if (!pin) return std::move(pin).take_error();
    return json_result(wallet_load(state, *pin));
  });
  router.add("sign_transaction", [&state](const CommandArgs& args) -> Result<Json> {
    auto message = args.string("message");
    if (!message) return std::move(message).take_error();
    return json_result(sign_transaction(state, *message));
  });
}

}  // namespace veltrane
