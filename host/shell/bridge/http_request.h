#pragma once
// One HTTP/1.1 request as the bridge's server reads it off a socket: the head
// is parsed as soon as it is complete, so that a request can be refused on its
// headers before any of its body is read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::http {

struct Request {
  std::string method;
  std::string target;                                        // as sent: path and query, still percent-encoded
  bool http11 = true;                                        // HTTP/1.1; false for HTTP/1.0
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, values trimmed
  std::string body;

  // The target's path and query, split at the first '?'.
  std::string_view path() const;
  std::string_view query() const;

  std::size_t header_count(std::string_view name) const;
  // The first header of that name, or "" when there is none.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const { return header_count(name) > 0; }

  // A query parameter, percent-decoded ('+' is a space); nullopt when absent.
  std::optional<std::string> param(std::string_view name) const;
  // The value of one cookie across the Cookie headers, or "".
  std::string cookie(std::string_view name) const;
  // Whether the connection stays open after the answer.
  bool keep_alive() const;
};

// How the request's body is framed, known from its head.
struct BodyFraming {
  enum class Kind { none, length, chunked } kind = Kind::none;
  std::size_t length = 0;  // for Kind::length
};

struct HeadParse {
  enum class State { incomplete, complete, bad } state = State::incomplete;
  std::size_t head_size = 0;  // bytes of the head, through the blank line (complete)
  int status = 0;             // the answer for a bad head: 400, 431, 501, 505
  Request request;
  BodyFraming framing;
};

inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaders = 64;

// Parses the head at the start of `buffer`. Incomplete until the blank line
// arrives; bad (with the status to answer) on a malformed or oversized head.
HeadParse parse_head(std::string_view buffer);

struct ChunkedParse {
  enum class State { incomplete, complete, bad, too_large } state = State::incomplete;
  std::size_t consumed = 0;  // bytes of the input taken, through the last chunk's trailer (complete)
  std::string body;
};

// Decodes a chunked body at the start of `buffer`, refusing one larger than max_body.
ChunkedParse parse_chunked(std::string_view buffer, std::size_t max_body);

std::string percent_decode(std::string_view text, bool plus_is_space);

}  // namespace veltrane::http
