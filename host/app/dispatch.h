#pragma once
// The one entry point of every shell backend: a page's command, by name, to
// the service component it names (after the permission check) or to the
// command router.
#include <memory>
#include "core/json.h"
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/router.h"
#include "services/component.h"

namespace veltrane {

class Dispatcher {
 public:
  explicit Dispatcher(const Router& router) : router_(router) {}
  void add_component(Component& component) { components_.push_back(&component); }

  Result<Json> dispatch(std::string_view name, const Json& args) const;

 private:
  Result<Json> dispatch_plugin(std::string_view name, const Json& args) const;

  const Router& router_;
  std::vector<Component*> components_;
};

}  // namespace veltrane
