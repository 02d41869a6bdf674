#pragma once
// Typed command registration: a command is declared once, in one line, by
// its name with its lane (and, for a service component's command, whether
// the pages may call it), its body and its page arguments, e.g.
//
//   command(router, {"storage_allocate", Lane::storage}, storage_allocate, u64("capacityGb"), opt_str("path"));
//
// The arguments are read in the declared order; the first one that fails
// answers the router's argument error and the body never runs. The body's
// outcome becomes the command's answer: a value as JSON (through its to_json),
// Status or void as null, an error as the same error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/command_args.h"
#include "core/json.h"
#include "core/result.h"
#include "core/router.h"

namespace veltrane {

// One page argument: its key and how it is read.
template <class T>
struct Arg {
  std::string_view key;
  Result<T> (CommandArgs::*read)(std::string_view) const;
};

inline Arg<std::string> str(std::string_view key) { return {key, &CommandArgs::string}; }
inline Arg<std::uint64_t> u64(std::string_view key) { return {key, &CommandArgs::u64}; }
inline Arg<std::int32_t> i32(std::string_view key) { return {key, &CommandArgs::i32}; }
inline Arg<std::optional<std::string>> opt_str(std::string_view key) { return {key, &CommandArgs::optional_string}; }
inline Arg<std::optional<std::int32_t>> opt_i32(std::string_view key) { return {key, &CommandArgs::optional_i32}; }
inline Arg<std::vector<std::string>> str_list(std::string_view key) { return {key, &CommandArgs::string_list}; }
inline Arg<Json> list(std::string_view key) { return {key, &CommandArgs::list}; }
inline Arg<Json> opt_list(std::string_view key) { return {key, &CommandArgs::optional_list}; }
inline Arg<Json> opt_object(std::string_view key) { return {key, &CommandArgs::optional_object}; }
inline Arg<std::optional<double>> opt_number(std::string_view key) { return {key, &CommandArgs::optional_number}; }

// The name a service component's command has in the table: "plugin:{component}|{command}".
inline std::string plugin_command(std::string_view component, std::string_view command) {
  return "plugin:" + std::string(component) + "|" + std::string(command);
}

namespace command_detail {

template <class T>
struct is_result : std::false_type {};
template <class T>
struct is_result<Result<T>> : std::true_type {};

template <class Outcome>
Result<Json> answer(Outcome&& outcome) {
  using O = std::decay_t<Outcome>;
  if constexpr (std::is_same_v<O, Result<Json>>) {
    return std::forward<Outcome>(outcome);
  } else if constexpr (std::is_same_v<O, Status>) {
    if (!outcome) return std::move(outcome).take_error();
    return Json();
  } else if constexpr (is_result<O>::value) {
    if (!outcome) return std::move(outcome).take_error();
    return Json(std::move(outcome).value());
  } else {
    return Json(std::forward<Outcome>(outcome));
  }
}

template <class Body, class Values>
Result<Json> run(const CommandArgs&, Body& body, Values&& values) {
  using Outcome = decltype(std::apply(body, std::move(values)));
  if constexpr (std::is_void_v<Outcome>) {
    std::apply(body, std::move(values));
    return Json();
  } else {
    return answer(std::apply(body, std::move(values)));
  }
}

template <class Body, class Values, class Next, class... Rest>
Result<Json> run(const CommandArgs& reader, Body& body, Values&& values, const Arg<Next>& next,
                 const Arg<Rest>&... rest) {
  Result<Next> value = (reader.*next.read)(next.key);
  if (!value) return std::move(value).take_error();
  return run(reader, body, std::tuple_cat(std::move(values), std::make_tuple(std::move(value).value())), rest...);
}

}  // namespace command_detail

template <class Body, class... A>
void command(Router& router, Command name, Body body, Arg<A>... args) {
  router.add(std::move(name), [body = std::move(body), args...](const CommandArgs& reader) mutable -> Result<Json> {
    return command_detail::run(reader, body, std::tuple<>{}, args...);
  });
}

}  // namespace veltrane
