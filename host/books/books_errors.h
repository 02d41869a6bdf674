#pragma once
// The page store's error codes, as the pages receive them.
namespace veltrane::books_errors {

// No data folder, or the database cannot be opened or made there.
inline constexpr const char* kUnavailable = "STORE_UNAVAILABLE";
// The database file is not a database, or fails its check: it is kept as it
// is for the person (or a tool) to look at, never replaced.
inline constexpr const char* kDamaged = "STORE_DAMAGED";
// The disk is full: nothing of the write was kept.
inline constexpr const char* kDiskFull = "STORE_DISK_FULL";
// Any other failure to write: nothing of the write was kept.
inline constexpr const char* kWriteFailed = "STORE_WRITE_FAILED";
// A change that is not a key with a text value or null.
inline constexpr const char* kBadChange = "STORE_BAD_CHANGE";
// A write made on a value another page has changed since (the value it was
// made on is not the stored one): nothing of the write was kept.
inline constexpr const char* kStale = "STORE_STALE";
// An item appended to a key whose stored text is no list (a damaged ledger).
inline constexpr const char* kNotAList = "STORE_NOT_A_LIST";

}  // namespace veltrane::books_errors
