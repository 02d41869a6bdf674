#pragma once
// A body's outcome as a command answer: its value as JSON, or null for a
// body that answers no value; an error stays the same error.
#include <utility>

#include "core/json.h"
#include "core/result.h"

namespace veltrane {

template <class T>
Result<Json> json_result(Result<T> outcome) {
  if (!outcome) return std::move(outcome).take_error();
  return Json(std::move(outcome).value());
}

inline Result<Json> json_result(Status outcome) {
  if (!outcome) return std::move(outcome).take_error();
  return Json();
}

}  // namespace veltrane
