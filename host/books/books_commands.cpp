#include "books/books_commands.h"

#include "core/command.h"

namespace veltrane {

void add_books_commands(Router& router, Books& books) {
  // `page` names the open page (made anew at each load), `seq` counts its writes.
  command(
      router, {"store_write", Lane::books},
      [&books](const std::string& page, std::uint64_t seq, const Json& changes, const Json& expect) {
        return books.write(page, seq, changes, expect);
      },
      str("page"), u64("seq"), list("changes"), opt_list("expect"));
  // `since`: the version the page holds; answered with no entries when nothing changed since.
  command(
      router, {"store_snapshot", Lane::books},
      [&books](const std::optional<double>& since) { return books.page_snapshot(since); }, opt_number("since"));
  command(
      router, {"store_read", Lane::books},
      [&books](const std::vector<std::string>& keys) { return books.read(keys); }, str_list("keys"));
  command(
      router, {"store_clear", Lane::books}, [&books](const std::string& page) { return books.clear(page); },
      str("page"));
  command(
      router, {"store_import", Lane::books},
      [&books](const std::string& page, const Json& entries) { return books.import_once(page, entries); },
      str("page"), opt_object("entries"));
}

}  // namespace veltrane
