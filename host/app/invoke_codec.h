#pragma once
// The page bridge's wire form, the same for every shell: a command arrives as
// {"cmd": NAME, "args": VALUE} ("args" may be absent) and is answered with
// {"ok":true,"value":VALUE} or {"ok":false,"error":TEXT}.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace veltrane {

struct InvokeRequest {
  std::string command;
  Json args;  // an empty object when absent
};

inline constexpr const char* kMalformedInvoke = "the request body must be a JSON object with a \"cmd\" string";

// nullopt for text that is not a JSON object with a "cmd" string.
std::optional<InvokeRequest> decode_invoke(std::string_view text);

// The answer's text. Invalid UTF-8 in a value or an error is replaced by
// U+FFFD, never a failure.
std::string encode_answer(const Result<Json>& outcome);

// An error answer with the given text, e.g. for a request refused before it ran.
std::string encode_error(const std::string& text);

}  // namespace veltrane
