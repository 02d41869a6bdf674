#include "wallet/wallet_commands.h"

#include "wallet/wallet.h"

namespace veltrane {
namespace {

template <class T>
Result<Json> to_json(Result<T> r) {
  if (!r) return std::move(r).take_error();
  return Json(std::move(r).value());
}

}  // namespace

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
    return to_json(wallet_recover(state, *phrase, *pin));
  });
  router.add("wallet_public_key", [&state](const CommandArgs&) { return to_json(wallet_public_key(state)); });
  router.add("wallet_exists", [](const CommandArgs&) -> Result<Json> { return Json(wallet_exists()); });
  router.add("wallet_save", [&state](const CommandArgs& args) -> Result<Json> {
    auto pin = args.string("pin");
    if (!pin) return std::move(pin).take_error();
    auto saved = wallet_save(state, *pin);
    if (!saved) return std::move(saved).take_error();
    return Json();
  });
  router.add("wallet_load", [&state](const CommandArgs& args) -> Result<Json> {
    auto pin = args.string("pin");
    if (!pin) return std::move(pin).take_error();
    return to_json(wallet_load(state, *pin));
  });
  router.add("sign_transaction", [&state](const CommandArgs& args) -> Result<Json> {
    auto message = args.string("message");
    if (!message) return std::move(message).take_error();
    return to_json(sign_transaction(state, *message));
  });
}

}  // namespace veltrane
