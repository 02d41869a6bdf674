#pragma once
// The host's application state: the wallet slot and the node key, each behind
// its own lock. No code holds both locks at once.
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "crypto/ed25519.h"

namespace veltrane {

class AppState {
 public:
  explicit AppState(SigningKey node_key) : node_key_(std::move(node_key)) {}
  // A fresh node key from the operating system's generator.
  static Result<std::unique_ptr<AppState>> create_with_fresh_node_key();

  // Runs f with the wallet slot (std::optional<SigningKey>&) under its lock.
  template <class F>
  decltype(auto) with_wallet(F&& f) {
    std::lock_guard lock(wallet_mutex_);
    return std::forward<F>(f)(wallet_);
  }
  void replace_wallet(SigningKey key) {
    std::lock_guard lock(wallet_mutex_);
    wallet_ = std::move(key);
  }

  // The wallet's confirmed balance as the pages show it, for the tray's
  // status line; nothing while no wallet is open.
  void set_shown_balance(std::optional<double> balance) {
    std::lock_guard lock(balance_mutex_);
    shown_balance_ = balance;
  }
  std::optional<double> shown_balance() const {
    std::lock_guard lock(balance_mutex_);
    return shown_balance_;
  }

  // Runs f with the node key (const SigningKey&) under its lock.
  template <class F>
  decltype(auto) with_node_key(F&& f) const {
    std::lock_guard lock(node_key_mutex_);
    return std::forward<F>(f)(node_key_);
  }

 private:
  std::mutex wallet_mutex_;
  std::optional<SigningKey> wallet_;
  mutable std::mutex balance_mutex_;
  std::optional<double> shown_balance_;
  mutable std::mutex node_key_mutex_;
  SigningKey node_key_;
};

}  // namespace veltrane
