/*
 * Builds one command line from a program and its arguments, each quoted where needed and joined by
 * single spaces.
 */
#include "platform/windows/launcher_command_line.h"

#include "platform/windows/wide.h"

namespace veltrane {

std::wstring quoted_argument(const std::string& argument) {
  const std::wstring text = wide(argument);
  // An empty argument still gets its quotes, or it would vanish between two spaces.
  if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos) return text;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  // Backslashes are held back until the next character shows whether they must be doubled. One
  // before a quote gives 1 * 2 + 1 = 3; one before a letter stays one.
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, too.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring command_line(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = quoted_argument(program);
  for (const auto& arg : args) line += L" " + quoted_argument(arg);
  return line;
}

}  // namespace veltrane
