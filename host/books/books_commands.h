#pragma once
// The page store's commands, each registered in one line.
#include "books/books.h"
#include "core/router.h"

namespace veltrane {

void add_books_commands(Router& router, Books& books);

}  // namespace veltrane
