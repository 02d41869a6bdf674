/*
 * Inserts a script element at the earliest suitable place in a page, found by a plain text search
 * for opening tags rather than by parsing HTML.
 */
#include "shell/html_inject.h"

#include <algorithm>
#include <cctype>

namespace veltrane {
namespace {

// Position just after the opening tag `<name ...>` (case-insensitive), or npos.
std::size_t after_open_tag(std::string_view html, std::string_view name) {
  for (std::size_t p = html.find('<'); p != std::string_view::npos; p = html.find('<', p + 1)) {
    // Too few characters are left for the name here, and later positions have even fewer.
    if (p + 1 + name.size() > html.size()) return std::string_view::npos;
    const bool match =
        std::equal(name.begin(), name.end(), html.begin() + static_cast<long>(p + 1), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    const std::size_t after_name = p + 1 + name.size();
    // The name must end here: searching "head" skips "<header>", since "e" follows, but accepts
    // "<head>" and "<head lang=...>".
    if (!match || (after_name < html.size() && std::isalnum(static_cast<unsigned char>(html[after_name])))) continue;
    const std::size_t close = html.find('>', after_name);
    return close == std::string_view::npos ? std::string_view::npos : close + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string inject_script(std::string_view html, std::string_view script) {
  const std::string tag = "<script>" + std::string(script) + "</script>";
  std::size_t at = after_open_tag(html, "head");
  // Each fallback lies further out. Going after the doctype rather than before it keeps the page
  // out of quirks mode.
  if (at == std::string_view::npos) at = after_open_tag(html, "html");
  if (at == std::string_view::npos) at = after_open_tag(html, "!doctype");
  // A fragment with none of these tags gets the script at its very start.
  if (at == std::string_view::npos) at = 0;
  std::string out;
  out.reserve(html.size() + tag.size());
  out.append(html.substr(0, at)).append(tag).append(html.substr(at));
  return out;
}

}  // namespace veltrane
