// The bridge's request reader: what it admits and what it refuses from the
// head alone, including the framings that let one request hide another.
#include "shell/bridge/http_request.h"

#include <gtest/gtest.h>

using namespace veltrane::http;

namespace {

constexpr const char* kHost = "Host: 127.0.0.1:8420\r\n";

// Each field brings its own line end, so the last one added here makes the blank line that closes
// the head.
std::string head(const std::string& line, const std::string& fields) { return line + "\r\n" + fields + "\r\n"; }

}  // namespace

TEST(HttpHead, IncompleteUntilTheBlankLine) {
  const std::string whole = head("GET / HTTP/1.1", kHost);
  // Tries every cut, from the empty text to one byte short of the end, so a head that arrives in
  // pieces is never refused early or taken as complete.
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_EQ(parse_head(whole.substr(0, cut)).state, HeadParse::State::incomplete) << cut;
  const HeadParse done = parse_head(whole + "next");
  ASSERT_EQ(done.state, HeadParse::State::complete);
  // The bytes after the blank line are not counted, so the caller knows where the body or the next
  // request starts.
  EXPECT_EQ(done.head_size, whole.size());
}

TEST(HttpHead, MalformedOrAmbiguousHeadsAreRefusedWithTheirStatus) {
  struct Case {
    const char* what;
    std::string text;
    int status;
  };
  // Two lengths are refused even when they agree, and a length beside chunked coding is refused
  // because the two could place the end of the body differently. The huge length does not fit in
  // 64 bits. The oversized head has no blank line: it must be refused for its size and not
  // reported as incomplete, or a reader would go on collecting.
  const std::vector<Case> cases = {
      {"no host on 1.1", head("GET / HTTP/1.1", ""), 400},
      {"absolute target", head("GET http://evil/ HTTP/1.1", kHost), 400},
      {"space in target", head("GET /a b HTTP/1.1", kHost), 400},
      {"unknown version", head("GET / HTTP/2.0", kHost), 505},
      {"not http", head("GET / FTP/1.0", kHost), 400},
      {"space before colon", head("GET / HTTP/1.1", std::string(kHost) + "X-A : 1\r\n"), 400},
      {"folded line", head("GET / HTTP/1.1", std::string(kHost) + "X-A: 1\r\n continued\r\n"), 400},
      {"control byte in a value",
       head("GET / HTTP/1.1", std::string(kHost) + "X-A: a\x01"
                                                   "b\r\n"),
       400},
      {"length and chunked",
       head("POST / HTTP/1.1", std::string(kHost) + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n"), 400},
      {"two lengths", head("POST / HTTP/1.1", std::string(kHost) + "Content-Length: 3\r\nContent-Length: 3\r\n"), 400},
      {"signed length", head("POST / HTTP/1.1", std::string(kHost) + "Content-Length: +3\r\n"), 400},
      {"huge length", head("POST / HTTP/1.1", std::string(kHost) + "Content-Length: 99999999999999999999999\r\n"), 400},
      {"other coding", head("POST / HTTP/1.1", std::string(kHost) + "Transfer-Encoding: gzip\r\n"), 501},
      {"too many fields",
       head("GET / HTTP/1.1",
            [] {
              std::string many = kHost;
              // With the Host line this makes 71 short fields, so the number of fields is what
              // gets refused.
              for (int i = 0; i < 70; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
              return many;
            }()),
       431},
      {"head too large", "GET / HTTP/1.1\r\nX-Big: " + std::string(kMaxHeadBytes, 'a'), 431},
  };
  for (const auto& c : cases) {
    const HeadParse parsed = parse_head(c.text);
    EXPECT_EQ(parsed.state, HeadParse::State::bad) << c.what;
    EXPECT_EQ(parsed.status, c.status) << c.what;
  }
}

TEST(HttpHead, ReadsTargetParametersCookiesAndFraming) {
  // The values cover the decoding rules: "%2B" becomes a plus while a bare "+" becomes a space,
  // the cookie header is in lower case, and its value has spaces around it that must go.
  const HeadParse parsed = parse_head(head("POST /__bridge/events?token=a%2Bb&auth=x+y&empty HTTP/1.1",
                                           std::string(kHost) + "cookie: other=1;  veltrane_session=abc \r\n"
                                                                "Content-Length: 12\r\nConnection: close\r\n"));
  ASSERT_EQ(parsed.state, HeadParse::State::complete);
  const Request& r = parsed.request;
  EXPECT_EQ(r.path(), "/__bridge/events");
  EXPECT_EQ(r.param("token"), "a+b");
  EXPECT_EQ(r.param("auth"), "x y");
  // A parameter without "=" is present and empty, unlike a missing one, which has no value at all.
  EXPECT_EQ(r.param("empty"), "");
  EXPECT_EQ(r.param("missing"), std::nullopt);
  EXPECT_EQ(r.cookie("veltrane_session"), "abc");
  EXPECT_EQ(r.header("HOST"), "127.0.0.1:8420");
  // HTTP/1.1 keeps the connection open by default; the Connection field overrides that.
  EXPECT_FALSE(r.keep_alive());
  EXPECT_EQ(parsed.framing.kind, BodyFraming::Kind::length);
  // The length comes from the head alone: none of the 12 bytes are in the text.
  EXPECT_EQ(parsed.framing.length, 12u);

  // HTTP/1.0 needs no Host field, and closes the connection unless asked otherwise.
  const HeadParse old = parse_head(head("GET / HTTP/1.0", ""));
  ASSERT_EQ(old.state, HeadParse::State::complete);
  EXPECT_FALSE(old.request.keep_alive());
}

TEST(HttpChunked, DecodesAndBoundsTheBody) {
  // The chunk extension and the trailer are read past and do not enter the body, 5 + 6 = 11 bytes
  // long. NEXT belongs to what follows and is not consumed.
  const ChunkedParse ok = parse_chunked("5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\nNEXT", 1 << 20);
  ASSERT_EQ(ok.state, ChunkedParse::State::complete);
  EXPECT_EQ(ok.body, "hello world");
  EXPECT_EQ(ok.consumed, std::string("5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\n").size());

  EXPECT_EQ(parse_chunked("5\r\nhel", 100).state, ChunkedParse::State::incomplete);
  // After the five announced bytes a line end must come; "XY" stands there instead.
  EXPECT_EQ(parse_chunked("5\r\nhelloXY0\r\n\r\n", 100).state, ChunkedParse::State::bad);
  EXPECT_EQ(parse_chunked("zz\r\n", 100).state, ChunkedParse::State::bad);
  // Sizes are hexadecimal: 65 is 101 bytes, one over the limit, and is refused from the size line
  // before any data arrives.
  EXPECT_EQ(parse_chunked("65\r\n", 100).state, ChunkedParse::State::too_large);
  // A size too big for 64 bits must count as too large and not wrap round to a small number.
  EXPECT_EQ(parse_chunked("ffffffffffffffffffffff\r\n", 100).state, ChunkedParse::State::too_large);
  // The limit holds for the whole body: 0x32 + 0x33 is 50 + 51 = 101, though each chunk alone
  // would fit.
  EXPECT_EQ(parse_chunked("32\r\n" + std::string(50, 'a') + "\r\n33\r\n", 100).state, ChunkedParse::State::too_large);
}
