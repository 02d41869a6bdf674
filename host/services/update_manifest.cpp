/*
 * Reads an update endpoint's JSON answer into an offer, orders versions, and checks that a
 * signature's trusted comment speaks of a given version. read_update_answer parses the answer,
 * uses compare_versions to drop what is not newer, and then takes the address and signature from
 * the platform's entry or the top level. signed_for_version ties an offered version to the signed
 * text, with signed_file_name finding the file's name in it. The functions keep no state between
 * calls.
 */
#include "services/update_manifest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "core/json_parse.h"

namespace veltrane {
namespace {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // the pre-release identifiers; none: a release
};

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Semantic Versioning precedence of two pre-release identifiers: numbers by
// value and below words, words in ASCII order.
int compare_identifiers(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros: longer is larger
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (na != nb) return na ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// "The text is one dot-separated list of [0-9A-Za-z-] identifiers, numbers
// without leading zeros."
bool split_identifiers(std::string_view text, std::vector<std::string>& out) {
  for (std::size_t start = 0;;) {
    // At the last identifier find gives npos, which min turns into the text's end. A trailing dot
    // leaves an empty id, which is refused next.
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view id = text.substr(start, dot - start);
    if (id.empty() || id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                          std::string_view::npos)
      return false;
    if (all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    out.emplace_back(id);
    if (dot == text.size()) return true;
    start = dot + 1;
  }
}

// Example: "v1.2.3-rc.1+b-7" loses its v, then "+b-7", then splits at the first dash into "1.2.3"
// and the identifiers "rc" and "1". The plus must be cut before the dash is sought, since build
// metadata may hold dashes: "1.0.0+a-b" would otherwise look like a pre-release.
std::optional<Version> parse_version(std::string_view s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  if (auto plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);  // build metadata
  Version v;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    if (!split_identifiers(s.substr(dash + 1), v.pre)) return std::nullopt;
    s = s.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = i < 2 ? s.find('.') : s.size();
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), s.data() + dot, *parts[i]);
    if (ec != std::errc() || end != s.data() + dot) return std::nullopt;
    s.remove_prefix(i < 2 ? dot + 1 : dot);
  }
  return v;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // Moving past the inserted text keeps it from being searched again, so a replacement that holds
  // the pattern cannot loop. An empty `from` would match forever and must not be passed.
  for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}

bool is_v(char c) { return c == 'v' || c == 'V'; }
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// What may follow a version in a file name: the end, "_", an extension
// (".deb", ".AppImage"), or "-" and a word that is no pre-release of it
// ("-x86_64" yes; "-rc.1", "-beta", "-2" no: another, older release).
bool ends_version(std::string_view rest) {
  if (rest.empty() || rest[0] == '_') return true;
  // A digit after the dot or dash means another version: looking for "1.2.0" in "app_1.2.0.1.deb"
  // leaves ".1.deb", which is no match.
  if (rest.size() < 2 || !std::isalpha(static_cast<unsigned char>(rest[1]))) return false;
  if (rest[0] == '.') return true;
  if (rest[0] != '-') return false;
  std::string word;
  for (std::size_t i = 1; i < rest.size() && alnum(rest[i]); ++i)
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[i])));
  for (const char* pre : {"alpha", "beta", "rc", "pre", "dev", "nightly", "snapshot"})
    if (word.rfind(pre, 0) == 0) return false;
  return true;
}

// The version standing alone in a file name.
bool names_in_file(std::string_view name, std::string_view version) {
  for (std::size_t at = name.find(version); at != std::string_view::npos; at = name.find(version, at + 1)) {
    const std::size_t start = at > 0 && is_v(name[at - 1]) ? at - 1 : at;
    const bool clear_before = start == 0 || (!alnum(name[start - 1]) && name[start - 1] != '.');
    if (clear_before && ends_version(name.substr(at + version.size()))) return true;
  }
  return false;
}

}  // namespace

std::string_view signed_file_name(std::string_view trusted_comment) {
  for (std::size_t at = trusted_comment.find("file:"); at != std::string_view::npos;
       at = trusted_comment.find("file:", at + 1)) {
    // The label must open a word, so the end of "profile:" does not count.
    if (at > 0 && trusted_comment[at - 1] != '\t' && trusted_comment[at - 1] != ' ') continue;
    const std::size_t start = at + 5;
    const std::size_t end = std::min(trusted_comment.find('\t', start), trusted_comment.size());
    // The result points into trusted_comment and must not outlive it; it is empty when a tab or
    // the end follows the label at once.
    return trusted_comment.substr(start, end - start);
  }
  return {};
}

bool signed_for_version(std::string_view trusted_comment, std::string_view version) {
  if (!version.empty() && is_v(version[0])) version.remove_prefix(1);
  // An empty version would be found at any place in a name, so it is refused before the search.
  if (version.empty()) return false;
  if (const auto file = signed_file_name(trusted_comment); !file.empty() && names_in_file(file, version)) return true;
  for (std::size_t p = 0; p < trusted_comment.size();) {
    const std::size_t end = std::min(trusted_comment.find_first_of(" \t", p), trusted_comment.size());
    std::string_view word = trusted_comment.substr(p, end - p);
    p = end + 1;
    if (word.rfind("version:", 0) == 0) {
      word.remove_prefix(8);
      if (!word.empty() && is_v(word[0])) word.remove_prefix(1);
      if (word == version) return true;
    }
  }
  return false;
}

std::string update_platform_key() { return "linux-x86_64"; }

std::string update_request_url(std::string_view endpoint_template, std::string_view current_version) {
  std::string url(endpoint_template);
  url = replace_all(url, "{{target}}", "linux");
  url = replace_all(url, "{{arch}}", "x86_64");
  return replace_all(url, "{{current_version}}", current_version);
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto x = parse_version(a), y = parse_version(b);
  if (!x || !y) return std::nullopt;
  for (auto [p, q] : {std::pair{x->major, y->major}, std::pair{x->minor, y->minor}, std::pair{x->patch, y->patch}})
    if (p != q) return p < q ? -1 : 1;
  if (x->pre.empty() || y->pre.empty()) {
    if (x->pre.empty() && y->pre.empty()) return 0;
    return x->pre.empty() ? 1 : -1;  // a release is newer than its pre-releases
  }
  // The first unequal pair decides; if one list is the start of the other, the shorter is lower,
  // so rc comes before rc.1.
  for (std::size_t i = 0; i < x->pre.size() && i < y->pre.size(); ++i)
    if (int c = compare_identifiers(x->pre[i], y->pre[i]); c != 0) return c;
  if (x->pre.size() == y->pre.size()) return 0;
  return x->pre.size() < y->pre.size() ? -1 : 1;
}

Result<std::optional<UpdateOffer>> read_update_answer(std::string_view body, std::string_view current_version) {
  const Json doc = parse_json(body);
  if (doc.is_discarded() || !doc.is_object()) return error("the update endpoint's answer is not a JSON object");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return error("the update endpoint's answer has no \"version\"");
  auto order = compare_versions(version->get<std::string>(), current_version);
  if (!order) return error("the update endpoint's answer has an invalid \"version\"");
  // An empty optional is a success, meaning nothing newer. It is returned before the other fields
  // are looked at, so an answer with the current version needs no url or signature.
  if (*order <= 0) return std::optional<UpdateOffer>{};

  UpdateOffer offer;
  offer.version = version->get<std::string>();
  if (!offer.version.empty() && (offer.version[0] == 'v' || offer.version[0] == 'V')) offer.version.erase(0, 1);
  for (auto [key, field] : {std::pair{"notes", &offer.notes}, std::pair{"pub_date", &offer.pub_date}}) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) continue;  // optional
    if (!it->is_string())
      return error(std::string("the update endpoint's answer is malformed: \"") + key + "\" is not text");
    *field = it->get<std::string>();
  }
  offer.raw = doc;
  // Without "platforms" the top level holds url and signature; with it, only this platform's entry
  // counts and the top level is no fallback. The pointer stays valid because doc is not changed
  // after this.
  const Json* source = &doc;
  if (auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object()) return error("the update endpoint's answer has a malformed \"platforms\" object");
    auto mine = platforms->find(update_platform_key());
    if (mine == platforms->end())
      return error("the platform " + update_platform_key() + " was not found in the answer's \"platforms\" object");
    source = &*mine;
  }
  auto url = source->find("url");
  auto signature = source->find("signature");
  if (url == source->end() || !url->is_string() || signature == source->end() || !signature->is_string())
    return error("the update endpoint's answer has no \"url\" and \"signature\" for " + update_platform_key());
  offer.url = url->get<std::string>();
  offer.signature = signature->get<std::string>();
  return std::optional<UpdateOffer>{std::move(offer)};
}

}  // namespace veltrane
