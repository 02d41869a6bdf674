#pragma once
// Reads a command's page arguments, one key at a time, in the order the body
// declares them. The first failure becomes the router's argument error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/json.h"

#include "core/result.h"

namespace veltrane {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  // A JSON string under key.
  Result<std::string> string(std::string_view key) const;
  // A JSON integer from 0 to 2^64 - 1 under key.
  Result<std::uint64_t> u64(std::string_view key) const;
  // A JSON integer from -2^31 to 2^31 - 1 under key.
  Result<std::int32_t> i32(std::string_view key) const;
  // Missing or null: no value; a string: the value; anything else: an error.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  // Missing or null: no value; an i32 as above: the value.
  Result<std::optional<std::int32_t>> optional_i32(std::string_view key) const;
  // A JSON array of strings under key.
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  // A JSON array under key, its items as they are (the body reads them by type).
  Result<Json> list(std::string_view key) const;
  // Missing or null: an empty array; an array: its items as they are.
  Result<Json> optional_list(std::string_view key) const;
  // Missing or null: an empty object; an object: that object.
  Result<Json> optional_object(std::string_view key) const;
  // A finite number, or nothing when the key is absent or null.
  Result<std::optional<double>> optional_number(std::string_view key) const;

 private:
  const Json* find(std::string_view key) const;
  Error missing(std::string_view key) const;
  Error invalid(std::string_view key, const std::string& reason) const;
  Result<std::int32_t> read_i32(std::string_view key, const Json& v) const;

  std::string_view command_;
  const Json& args_;
};

// "integer `5`", "string \"x\"", "null", "sequence", ...: how an argument
// error names the value that was sent.
std::string describe_json_value(const Json& value);

}  // namespace veltrane
