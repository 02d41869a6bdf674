/*
 * Walks bytes one UTF-8 sequence at a time through a shared decoder, which reports either a
 * sequence's length or how many bytes to give up. The blank test, the repair and the validity
 * check differ only in what they do with that answer. Each step consumes at least one byte or
 * returns, so the loops end.
 */
#include "core/text.h"

namespace veltrane {
namespace {

// Length of the valid UTF-8 sequence at s[0], or 0 when it is invalid; *bad is
// set to how many bytes form the maximal invalid prefix to replace.
std::size_t utf8_sequence(std::string_view s, std::uint32_t* cp, std::size_t* bad) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  *bad = 1;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  std::size_t len;
  // Bounds for the second byte only; some lead bytes below narrow them where the full range would
  // admit a forbidden form.
  unsigned char lo = 0x80, hi = 0xbf;
  if (b0 >= 0xc2 && b0 <= 0xdf)
    len = 2;
  else if (b0 == 0xe0) {
    len = 3;
    // A lower second byte would be an overlong form of a code point under U+0800.
    lo = 0xa0;
  } else if (b0 >= 0xe1 && b0 <= 0xec)
    len = 3;
  else if (b0 == 0xed) {
    len = 3;
    // Above this lie the surrogates, U+D800 to U+DFFF.
    hi = 0x9f;
  } else if (b0 >= 0xee && b0 <= 0xef)
    len = 3;
  else if (b0 == 0xf0) {
    len = 4;
    lo = 0x90;
  } else if (b0 >= 0xf1 && b0 <= 0xf3)
    len = 4;
  else if (b0 == 0xf4) {
    len = 4;
    // Above this lies everything past U+10FFFF.
    hi = 0x8f;
  } else
    return 0;
  // For E2 82 AC, v goes 0x2, 0x82, 0x20AC: the euro sign.
  std::uint32_t v = b0 & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    const unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xbf;
    // The offending byte stays out of *bad, since it may start a valid sequence: E2 82 41 becomes
    // one U+FFFD and then "A".
    if (b < min || b > max) return 0;
    v = (v << 6) | (b & 0x3f);
    *bad = i + 1;
  }
  *cp = v;
  return len;
}

}  // namespace

bool is_unicode_whitespace(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool is_blank(std::string_view s) {
  while (!s.empty()) {
    std::uint32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(s, &cp, &bad);
    if (len == 0 || !is_unicode_whitespace(cp)) return false;
    s.remove_prefix(len);
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    std::uint32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(s, &cp, &bad);
    if (len == 0) {
      out += "\xef\xbf\xbd";
      s.remove_prefix(bad);
    } else {
      out.append(s.substr(0, len));
      s.remove_prefix(len);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  while (!s.empty()) {
    std::uint32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(s, &cp, &bad);
    if (len == 0) return false;
    s.remove_prefix(len);
  }
  return true;
}

}  // namespace veltrane
