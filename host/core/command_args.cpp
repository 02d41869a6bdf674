/*
 * Reads one key of a command's JSON arguments as a given type and words the error when the value
 * does not fit. Each reader looks its key up through find. An absent key goes to missing, or gives
 * an empty result where the argument is optional, and a value of the wrong kind goes to invalid
 * along with describe_json_value's account of it. Text is not converted to numbers: "5" is refused
 * where 5 is expected. No state is kept between reads, so their order decides only which error is
 * reported first.
 */
#include "core/command_args.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace veltrane {
namespace {

std::string escaped_quoted(std::string_view s) {
  std::string out = "\"";
  // Unsigned, because UTF-8 bytes from 0x80 up could otherwise be negative and fall under the 0x20
  // test below.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Shortest round-trip digits, laid out as "1.0", "25.5", "0.001" or "1.8446744073709552e19":
// plain notation while the decimal point falls within 16 digits, else scientific.
std::string float_text(double v) {
  // Infinities and NaN are written without an exponent, which the steps below depend on finding.
  if (!std::isfinite(v)) return v != v ? "NaN" : (v > 0 ? "inf" : "-inf");
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same double: 1500
  // becomes "1.5e+03".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string sci(buf, end);
  std::string sign, digits;
  std::size_t i = 0;
  if (sci[i] == '-') {
    sign = "-";
    ++i;
  }
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (sci[i] != '.') digits += sci[i];
  // Skips the 'e'; stoi takes the sign and the leading zero, so "+03" gives 3.
  const int exp10 = std::stoi(sci.substr(i + 1));
  const int length = static_cast<int>(digits.size());
  const int point = exp10 + 1;  // digits before the decimal point
  // Whole numbers: 1500 has digits "15" and point 4, so two zeros are added to give "1500.0". Zero
  // gives "0.0".
  if (length <= point && point <= 16) return sign + digits + std::string(point - length, '0') + ".0";
  // The point falls inside the digits: "255" with point 2 gives "25.5".
  if (0 < point && point <= 16) return sign + digits.substr(0, point) + "." + digits.substr(point);
  // Small fractions: 0.001 has digits "1" and point -2, giving "0." and "00" and "1". The range
  // ends at 0.00001; a millionth has point -5 and becomes "1e-6".
  if (-5 < point && point <= 0) return sign + "0." + std::string(-point, '0') + digits;
  const std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return sign + mantissa + "e" + std::to_string(point - 1);
}

}  // namespace

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The JSON library stores parsed integers from 0 up as unsigned and negative ones as signed.
    // Reading each in its own type keeps values above 2^63 - 1 correct.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + escaped_quoted(v.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

// Arguments that are not an object count as having no keys. The pointer leads into the caller's
// JSON, so it is valid only as long as that is.
const Json* CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

Error CommandArgs::invalid(std::string_view key, const std::string& reason) const {
  return error("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason);
}

// The command is named twice: "invalid args `path` for command `x`: command x missing required key
// path".
Error CommandArgs::missing(std::string_view key) const {
  return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

// A null under a required key is present but of the wrong type, so the error says "invalid type:
// null, expected a string".
Result<std::string> CommandArgs::string(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  if (!v->is_string()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a string");
  return v->get<std::string>();
}

Result<std::uint64_t> CommandArgs::u64(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  // is_number_integer also covers signed storage, which can hold a value from 0 up when the JSON
  // was built in code. A -1 is an invalid value, while 5.0 is stored as floating point and is an
  // invalid type.
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return invalid(key, "invalid value: " + describe_json_value(*v) + ", expected u64");
  }
  return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected u64");
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a string");
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::int32_t> CommandArgs::read_i32(std::string_view key, const Json& v) const {
  if (!v.is_number_integer()) return invalid(key, "invalid type: " + describe_json_value(v) + ", expected i32");
  // The range is tested in the stored type: 2^64 - 1 read as signed would turn into -1 and seem to
  // fit.
  const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT32_MAX
                                           : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
  if (!fits) return invalid(key, "invalid value: " + describe_json_value(v) + ", expected i32");
  return static_cast<std::int32_t>(v.get<std::int64_t>());
}

Result<std::int32_t> CommandArgs::i32(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  return read_i32(key, *v);
}

Result<std::optional<std::int32_t>> CommandArgs::optional_i32(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::int32_t>{};
  auto n = read_i32(key, *v);
  if (!n) return std::move(n).take_error();
  return std::optional<std::int32_t>{*n};
}

Result<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  if (!v->is_array()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a sequence");
  std::vector<std::string> list;
  list.reserve(v->size());
  for (const auto& item : *v) {
    // One wrong item fails the whole list, and the error names its value but not its position.
    if (!item.is_string()) return invalid(key, "invalid type: " + describe_json_value(item) + ", expected a string");
    list.push_back(item.get<std::string>());
  }
  return list;
}

Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<double>{};
  // The type test comes first because get<double> throws on a string or a list. Integers are
  // accepted, so 3 is read as 3.0.
  if (!v->is_number() || !std::isfinite(v->get<double>()))
    return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a number");
  return std::optional<double>{v->get<double>()};
}

Result<Json> CommandArgs::list(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  if (!v->is_array()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a sequence");
  return *v;
}

// An absent list and an empty one look the same to the command body.
Result<Json> CommandArgs::optional_list(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return Json::array();
  if (!v->is_array()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a sequence");
  return *v;
}

Result<Json> CommandArgs::optional_object(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return Json::object();
  if (!v->is_object()) return invalid(key, "invalid type: " + describe_json_value(*v) + ", expected a map");
  return *v;
}

}  // namespace veltrane
