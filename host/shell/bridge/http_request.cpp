/*
 * Turns bytes collected from a connection into a checked request. parse_head() finds the blank
 * line, validates the request line and header fields, then has read_framing() decide how the body
 * is delimited; parse_chunked() decodes a body sent in chunks. Neither parser keeps state between
 * calls: on incomplete the caller keeps its buffer and calls again with more bytes, and on
 * complete it drops head_size or consumed bytes before reading on. The Request accessors search
 * the stored target and headers anew at each call.
 */
#include "shell/bridge/http_request.h"

#include <algorithm>
#include <charconv>

namespace veltrane::http {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// RFC 9110 token characters, for methods and header names.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// Header values: visible characters, spaces and tabs, and bytes above 0x7f.
bool is_field_value(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); });
}

bool is_target(std::string_view s) {
  // Only a path form passes: "*" and full URLs lack the leading slash. Spaces, control characters
  // and bytes from 0x7f up must arrive percent-encoded.
  return !s.empty() && s.front() == '/' &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

HeadParse bad(int status) {
  HeadParse out;
  out.state = HeadParse::State::bad;
  out.status = status;
  return out;
}

// The body framing from Content-Length and Transfer-Encoding; false when they
// are malformed or contradict each other (a request smuggling vector).
bool read_framing(const Request& req, BodyFraming& framing, int& status) {
  const std::size_t lengths = req.header_count("content-length");
  const std::size_t encodings = req.header_count("transfer-encoding");
  status = 400;
  if (encodings > 0) {
    if (lengths > 0 || encodings > 1) return false;
    // A lone coding other than chunked is well formed but not supported, hence 501 instead of the
    // 400 set above.
    if (!equals_ignoring_case(req.header("transfer-encoding"), "chunked")) return status = 501, false;
    framing.kind = BodyFraming::Kind::chunked;
    return true;
  }
  if (lengths == 0) return true;
  // Repeated lengths are refused even when they agree.
  if (lengths > 1) return false;
  const std::string value = req.header("content-length");
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  // The digits must fill the whole value: "12x" stops early, "+5" and "-5" do not parse as
  // unsigned, and a number too big for size_t sets ec.
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) return false;
  framing.kind = length == 0 ? BodyFraming::Kind::none : BodyFraming::Kind::length;
  framing.length = length;
  return true;
}

}  // namespace

std::string_view Request::path() const {
  std::string_view t = target;
  return t.substr(0, t.find('?'));
}

std::string_view Request::query() const {
  std::string_view t = target;
  const auto q = t.find('?');
  return q == std::string_view::npos ? std::string_view{} : t.substr(q + 1);
}

std::size_t Request::header_count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(),
                                                [&](const auto& h) { return equals_ignoring_case(h.first, name); }));
}

std::string Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equals_ignoring_case(key, name)) return value;
  return "";
}

std::optional<std::string> Request::param(std::string_view name) const {
  std::string_view rest = query();
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    const auto eq = pair.find('=');
    // The pair is split before decoding, so an encoded '&' or '=' stays part of its name or value.
    // For "a=1&b", asking for "b" gives an empty string and asking for "c" gives nullopt; of
    // repeated names the first wins.
    if (percent_decode(pair.substr(0, eq), true) != name) continue;
    return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
  }
  return std::nullopt;
}

std::string Request::cookie(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (!equals_ignoring_case(key, "cookie")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto semi = rest.find(';');
      const std::string_view pair = trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      const auto eq = pair.find('=');
      // Cookie names match case-sensitively, unlike header names, and the value is returned
      // undecoded.
      if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
  }
  return "";
}

bool Request::keep_alive() const {
  const std::string connection = header("connection");
  if (equals_ignoring_case(connection, "close")) return false;
  // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to stay open.
  return http11 || equals_ignoring_case(connection, "keep-alive");
}

HeadParse parse_head(std::string_view buffer) {
  const auto end = buffer.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Without this limit a client that never sends the blank line could grow the caller's buffer
    // without end.
    if (buffer.size() > kMaxHeadBytes) return bad(431);
    return {};
  }
  if (end + 4 > kMaxHeadBytes) return bad(431);

  HeadParse out;
  out.head_size = end + 4;
  // Keeping the last field's CRLF means the searches for a line end below cannot fail. For "GET /
  // HTTP/1.1", "Host: a" and the blank line, end is 23, head_size 27 and head 25 bytes; removing
  // the request line leaves 9, which the field loop takes exactly.
  std::string_view head = buffer.substr(0, end + 2);  // every line ends in CRLF
  const auto line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  head.remove_prefix(line_end + 2);

  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are accepted; a missing first space carries npos into sp2 and fails here
  // too.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return bad(400);
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!is_token(method) || !is_target(target)) return bad(400);
  if (version == "HTTP/1.1") {
    out.request.http11 = true;
  } else if (version == "HTTP/1.0") {
    out.request.http11 = false;
  } else {
    // "HTTP/2.0" gets 505, while a word that is no HTTP version at all gets 400.
    return bad(version.starts_with("HTTP/") ? 505 : 400);
  }
  out.request.method = method;
  out.request.target = target;

  while (!head.empty()) {
    const auto eol = head.find("\r\n");
    const std::string_view field = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    const auto colon = field.find(':');
    // No obsolete line folding, no space before the colon, no bare CR or LF.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) return bad(400);
    const std::string_view value = trim(field.substr(colon + 1));
    if (!is_field_value(value)) return bad(400);
    // Checked before adding, so 64 fields pass and the 65th is refused.
    if (out.request.headers.size() == kMaxHeaders) return bad(431);
    std::string name(field.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), lower);
    out.request.headers.emplace_back(std::move(name), std::string(value));
  }
  if (out.request.http11 && out.request.header_count("host") == 0) return bad(400);

  int status = 400;
  // Runs after the field loop, since duplicates and conflicts show only once all headers are
  // stored.
  if (!read_framing(out.request, out.framing, status)) return bad(status);
  out.state = HeadParse::State::complete;
  return out;
}

// Decoding restarts at the first chunk on each call. The body of an incomplete result is partial
// and consumed is still 0, so neither may be used yet.
ChunkedParse parse_chunked(std::string_view buffer, std::size_t max_body) {
  ChunkedParse out;
  std::size_t at = 0;
  for (;;) {
    const auto eol = buffer.find("\r\n", at);
    if (eol == std::string_view::npos) {
      if (buffer.size() - at > 1024) out.state = ChunkedParse::State::bad;  // no size line is that long
      return out;
    }
    std::string_view size_line = buffer.substr(at, eol - at);
    size_line = size_line.substr(0, size_line.find(';'));  // chunk extensions are ignored
    std::size_t size = 0;
    const auto [end, ec] = std::from_chars(size_line.data(), size_line.data() + size_line.size(), size, 16);
    if (size_line.empty() || ec != std::errc{} || end != size_line.data() + size_line.size()) {
      // A size that overflows is valid hexadecimal, so it counts as too large, not malformed.
      // Sizes are base 16: "1a;x=1" means 26 bytes.
      out.state = ec == std::errc::result_out_of_range ? ChunkedParse::State::too_large : ChunkedParse::State::bad;
      return out;
    }
    at = eol + 2;
    if (size == 0) {
      // Trailer fields, then the blank line.
      for (;;) {
        const auto trailer_end = buffer.find("\r\n", at);
        if (trailer_end == std::string_view::npos) {
          if (buffer.size() - at > 1024) out.state = ChunkedParse::State::bad;
          return out;
        }
        // A line end right at the cursor means an empty line, which closes the body; trailer
        // fields before it are skipped and not stored.
        const bool blank = trailer_end == at;
        at = trailer_end + 2;
        if (blank) {
          out.state = ChunkedParse::State::complete;
          out.consumed = at;
          return out;
        }
      }
    }
    // Compares with the room left, because adding size to the body's length could wrap around.
    // With max_body 10 and 7 bytes decoded, a chunk of 4 exceeds the remaining 3 and is refused
    // from its size line, before its data arrives.
    if (size > max_body - std::min(max_body, out.body.size())) {
      out.state = ChunkedParse::State::too_large;
      return out;
    }
    // The 2 extra bytes are the CRLF that must follow the chunk's data.
    if (buffer.size() - at < size + 2) return out;
    if (buffer.substr(at + size, 2) != "\r\n") {
      out.state = ChunkedParse::State::bad;
      return out;
    }
    out.body.append(buffer.substr(at, size));
    at += size + 2;
  }
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text. A cut or invalid escape such as "%4" or "%zz" is kept
    // literally, and output is not decoded again: "%2541" becomes "%41".
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]);
      const int lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    // Only a literal '+' turns into a space; "%2B" was already decoded to a plus above.
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

}  // namespace veltrane::http
