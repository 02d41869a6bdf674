#include "services/update_manifest.h"

#include <charconv>
#include <vector>

namespace veltrane {
namespace {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;  // empty: a release
};

std::optional<Version> parse_version(std::string_view s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  if (auto plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);  // build metadata
  Version v;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(s.substr(dash + 1));
    s = s.substr(0, dash);
    if (v.pre.empty()) return std::nullopt;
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
  for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
  return text;
}

}  // namespace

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
  if (x->pre == y->pre) return 0;
  if (x->pre.empty()) return 1;  // a release is newer than its pre-releases
  if (y->pre.empty()) return -1;
  return x->pre < y->pre ? -1 : 1;
}

Result<std::optional<UpdateOffer>> read_update_answer(std::string_view body, std::string_view current_version) {
  const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return error("the update endpoint's answer is not a JSON object");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return error("the update endpoint's answer has no \"version\"");
  auto order = compare_versions(version->get<std::string>(), current_version);
  if (!order) return error("the update endpoint's answer has an invalid \"version\"");
  if (*order <= 0) return std::optional<UpdateOffer>{};

  UpdateOffer offer;
  offer.version = version->get<std::string>();
  if (!offer.version.empty() && (offer.version[0] == 'v' || offer.version[0] == 'V')) offer.version.erase(0, 1);
  offer.notes = doc.value("notes", "");
  offer.pub_date = doc.value("pub_date", "");
  offer.raw = doc;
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
