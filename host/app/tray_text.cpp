/*
 * Builds the tray's status line, leaving the balance out when the node runs without reporting.
 */
#include "app/tray_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace veltrane {
namespace {

// 2 decimals with thousands separators: 1234.5 -> "1,234.50".
std::string grouped_amount(double amount) {
  const bool negative = amount < 0;
  const auto cents = static_cast<std::uint64_t>(std::llround(std::fabs(amount) * 100));
  std::string whole = std::to_string(cents / 100);
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 at 4,
  // then 1,234,567 at 1.
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, "%02u", static_cast<unsigned>(cents % 100));
  // The sign depends on the rounded cents, so -0.004 reads 0.00 with no minus.
  return (negative && cents > 0 ? "-" : "") + whole + "." + fraction;
}

}  // namespace

std::string tray_status_text(bool node_running, std::optional<double> balance, bool reporting) {
  if (node_running && !reporting) return kNotReportingText;
  std::string text = node_running ? "Node running" : "Node stopped";
  // NaN and infinity cannot be rounded to cents, so they are left out.
  if (balance && std::isfinite(*balance)) text += " - " + grouped_amount(*balance) + " VELT";
  return text;
}

}  // namespace veltrane
