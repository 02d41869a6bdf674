// The storage commands through the command table: allocation record, status,
// the file index and its edge cases, opening and picking the folder.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "crypto/bytes.h"
#include "headless_shell.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "storage/file_index.h"
#include "storage/folder_check.h"
#include "storage/storage_meta.h"
#include "temp_dir.h"

using namespace veltrane;
using veltrane::testing::DataHome;
using veltrane::testing::HeadlessShell;
using veltrane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

struct StorageTest : ::testing::Test {
  DataHome home;
  HeadlessShell shell;
  std::unique_ptr<Application> app = shell.make_app();

  // A status's free space changes with everything on the disk: it is
  // checked for its type here and left out of what the tests compare.
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto r = app->invoke(name, args);
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    if (!r) return Json();
    if (r->is_object() && r->contains("free_bytes")) {
      EXPECT_TRUE((*r)["free_bytes"].is_number_unsigned()) << r->dump();
      r->erase("free_bytes");
    }
    return *r;
  }
  std::string fails(const std::string& name, const Json& args = Json::object()) {
    auto r = app->invoke(name, args);
    EXPECT_FALSE(r) << name << " answered " << (r ? r->dump() : "");
    return r ? "" : r.error();
  }
  fs::path record() const { return home.data_folder() / "allocation.json"; }
  fs::path default_folder() const { return home.data_folder() / "storage"; }
};

// The digest as another program computes it (coreutils' sha256sum); on
// Windows, where there is none, OpenSSL's one-shot digest of the whole file.
std::string sha256sum(const fs::path& file) {
#ifdef _WIN32
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  return hex_lower(ByteView(digest, len));
#else
  const std::string cmd = "sha256sum '" + file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[65] = {};
  const size_t n = fread(buf, 1, 64, p);
  pclose(p);
  return std::string(buf, n);
#endif
}

Json status(const fs::path& path, std::uint64_t capacity, std::uint64_t bytes, std::uint64_t files) {
  return Json{{"path", path.string()}, {"capacity_gb", capacity}, {"bytes_used", bytes}, {"file_count", files}};
}

// A chain of `depth` folders named "d" under root, with `file` holding
#ifndef _WIN32  // made with openat, as only POSIX systems offer
// `content` at the bottom: deeper than any path the system accepts, so it is
// made (and removed) one folder at a time.
struct DeepChain {
  fs::path root;
  int depth;
  DeepChain(fs::path r, int d, const std::string& file, const std::string& content) : root(std::move(r)), depth(d) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
      ::mkdirat(fd, "d", 0700);
      const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = child;
    }
    const int f = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT, 0600);
    EXPECT_EQ(::write(f, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(f);
    ::close(fd);
    bottom_file = file;
  }
  ~DeepChain() {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
      const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = child;
    }
    ::unlinkat(fd, bottom_file.c_str(), 0);
    for (int i = 0; i < depth; ++i) {
      const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = parent;
      ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    ::close(fd);
  }
  std::string bottom_file;
};
#endif

}  // namespace

TEST_F(StorageTest, BeforeAnyAllocationTheDefaultFolderIsCreatedAndEmpty) {
  EXPECT_EQ(ok("storage_status"), status(default_folder(), 0, 0, 0));
  EXPECT_TRUE(fs::is_directory(default_folder()));
  EXPECT_EQ(ok("storage_index_files"), Json::array());
  EXPECT_FALSE(fs::exists(record()));
  const std::string text = app->invoke("storage_status", Json::object())->dump();
  // The fields in their order, the free space a whole number.
  const std::string fields = R"({"path":)" + Json(default_folder().string()).dump() +
                             R"(,"capacity_gb":0,"bytes_used":0,"file_count":0,"free_bytes":)";
  ASSERT_EQ(text.substr(0, fields.size()), fields);
  EXPECT_TRUE(std::regex_match(text.substr(fields.size()), std::regex(R"(\d+\})"))) << text;
}

TEST_F(StorageTest, AllocateRecordsTheCapacityAndTheFolderAsGiven) {
  const fs::path target = home.root() / "my files" / "nested ü" / "store";
  EXPECT_EQ(ok("storage_allocate", {{"capacityGb", 2}, {"path", target.string()}}), status(target, 2, 0, 0));
  EXPECT_TRUE(fs::is_directory(target));
  const std::string text = *read_whole_file(record());
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\\{\n  \"capacity_gb\": 2,\n  \"allocated_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"
                       "(\\.\\d{3}|\\.\\d{6}|\\.\\d{9})?\\+00:00\",\n  \"storage_path\": \"[^\"]+\"\n\\}")))
      << text;
  EXPECT_EQ(Json::parse(text)["storage_path"], target.string());
  // Later status calls use the recorded folder.
  std::ofstream(target / "a.bin") << "12345";
  EXPECT_EQ(ok("storage_status"), status(target, 2, 5, 1));

  // A blank, null or missing path records null and uses the default folder.
  for (const Json& args : {Json{{"capacityGb", 3}, {"path", "   \t"}}, Json{{"capacityGb", 3}, {"path", nullptr}},
                           Json{{"capacityGb", 3}}}) {
    ok("storage_allocate", {{"capacityGb", 5}, {"path", target.string()}});
    // The recorded custom folder is the target when no path is given...
    EXPECT_EQ(ok("storage_allocate", args)["path"], target.string()) << args.dump();
    // ...but the record now holds null, so the next resolution is the default folder.
    EXPECT_TRUE(Json::parse(*read_whole_file(record()))["storage_path"].is_null());
    EXPECT_EQ(ok("storage_status"), status(default_folder(), 3, 0, 0));
  }
}

TEST_F(StorageTest, ZeroAndMalformedCapacitiesWriteNothing) {
  EXPECT_EQ(fails("storage_allocate", {{"capacityGb", 0}, {"path", (home.root() / "x").string()}}),
            "INVALID_STORAGE_SIZE");
  for (const Json& capacity : {Json(25.5), Json(-1), Json("10"), Json(nullptr)})
    EXPECT_NE(fails("storage_allocate", {{"capacityGb", capacity}})
                  .find("invalid args `capacityGb` for command `storage_allocate`"),
              std::string::npos);
  EXPECT_EQ(fails("storage_allocate", {{"capacityGb", 5}, {"path", 7}}),
            "invalid args `path` for command `storage_allocate`: invalid type: integer `7`, expected a string");
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_FALSE(fs::exists(home.root() / "x"));
}

TEST_F(StorageTest, ACapacityBeyondTheDiskIsRefusedNamingWhatTheFolderCouldHold) {
  const fs::path folder = home.root() / "store";
  ok("storage_allocate", {{"capacityGb", 1}, {"path", folder.string()}});
  std::ofstream(folder / "held") << std::string(4096, 'x');
  const std::string before = *read_whole_file(record());
  const Json status = *app->invoke("storage_status", Json::object());
  const std::uint64_t room_gb =
      (status["free_bytes"].get<std::uint64_t>() + status["bytes_used"].get<std::uint64_t>()) >> 30;
  for (std::uint64_t capacity :
       {room_gb + 2, std::uint64_t{500000} + room_gb, std::uint64_t{18446744073709551615ull}}) {
    const std::string refusal = fails("storage_allocate", {{"capacityGb", capacity}, {"path", folder.string()}});
    std::smatch named;
    ASSERT_TRUE(std::regex_match(refusal, named, std::regex("NOT_ENOUGH_SPACE_(\\d+)"))) << refusal;
    EXPECT_LE(std::stoull(named[1]), room_gb + 1) << capacity;  // the disk's other writers may free a little
    EXPECT_GE(std::stoull(named[1]) + 1, room_gb) << capacity;
    EXPECT_EQ(*read_whole_file(record()), before) << "a refused allocation recorded nothing";
  }
  // What the disk can give is accepted.
  if (room_gb > 1) {
    EXPECT_EQ(ok("storage_allocate", {{"capacityGb", room_gb - 1}, {"path", folder.string()}})["capacity_gb"],
              room_gb - 1);
  }
}

TEST_F(StorageTest, ADamagedRecordFallsBackToTheDefaultFolder) {
  const fs::path custom = home.root() / "custom";
  ok("storage_allocate", {{"capacityGb", 9}, {"path", custom.string()}});
  std::ofstream(custom / "f") << "x";
  ASSERT_TRUE(write_file_atomically(record(), "{\"capacity_gb\": 9, "));
  EXPECT_EQ(fails("storage_status"), "STORAGE_META_PARSE_FAIL");
  EXPECT_TRUE(fs::is_directory(default_folder()));  // resolution fell back and created it
  EXPECT_EQ(ok("storage_index_files"), Json::array());
  // Allocating again with no path targets the default folder and mends the record.
  EXPECT_EQ(ok("storage_allocate", {{"capacityGb", 2}}), status(default_folder(), 2, 0, 0));
}

TEST(StorageMeta, ReadFormsAndRefusals) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t capacity;
    const char* path;
  };
  const Case cases[] = {
      {R"({"capacity_gb":5,"allocated_at":"2026-01-01T00:00:00+00:00","storage_path":"/a"})", true, 5, "/a"},
      {"{ \"storage_path\" : null,\n \"extra\": [1], \"allocated_at\": \"t\", \"capacity_gb\": 7 }", true, 7, nullptr},
      {R"({"capacity_gb":7,"allocated_at":"t"})", true, 7, nullptr},
      {R"([8,"t","C:\\data"])", true, 8, "C:\\data"},
      {R"([8,"t",null])", true, 8, nullptr},
      {R"({"capacity_gb":1,"capacity_gb":2,"allocated_at":"t"})", false, 0, nullptr},
      {R"({"allocated_at":"t"})", false, 0, nullptr},
      {R"({"capacity_gb":-1,"allocated_at":"t"})", false, 0, nullptr},
      {R"({"capacity_gb":1.5,"allocated_at":"t"})", false, 0, nullptr},
      {R"({"capacity_gb":1,"allocated_at":5})", false, 0, nullptr},
      {R"({"capacity_gb":1,"allocated_at":"t","storage_path":3})", false, 0, nullptr},
      {R"([8,"t"])", false, 0, nullptr},
      {"", false, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto m = storage_meta_from_json(c.text);
    ASSERT_EQ(m.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(m.error(), "STORAGE_META_PARSE_FAIL");
      continue;
    }
    EXPECT_EQ(m->capacity_gb, c.capacity);
    EXPECT_EQ(m->storage_path.has_value(), c.path != nullptr) << c.text;
    if (c.path) {
      EXPECT_EQ(*m->storage_path, c.path);
    }
  }
  // Backslashes are escaped in the written form, and it reads back.
  const StorageMeta meta{3, "2026-05-01T09:30:12.345678900+00:00", "C:\\Users\\p \"q\""};
  const std::string text = *storage_meta_to_json(meta);
  EXPECT_EQ(text,
            "{\n  \"capacity_gb\": 3,\n  \"allocated_at\": \"2026-05-01T09:30:12.345678900+00:00\",\n"
            "  \"storage_path\": \"C:\\\\Users\\\\p \\\"q\\\"\"\n}");
  EXPECT_EQ(*storage_meta_from_json(text)->storage_path, *meta.storage_path);
}

#ifndef _WIN32  // times before 1970, names that are no UTF-8
TEST_F(StorageTest, IndexEdgeCases) {
  const fs::path root = default_folder();
  fs::create_directories(root / "docs" / "deep");
  auto write = [&](const fs::path& rel, std::size_t size, char fill = 'v') {
    std::ofstream(root / rel, std::ios::binary) << std::string(size, fill);
  };
  write("empty.txt", 0);
  write("one-chunk.bin", 1048576);
  write("two-chunks.bin", 1048577, 'w');
  write("docs/report.pdf", 1000);
  write("docs/deep/allocation.json", 10);  // skipped by the index, counted by the status
  write("docs/deep/Allocation.json", 11);  // a different name: indexed
  write("with space ü.txt", 3);
  write("back\\slash.txt", 4);
  write(fs::path(std::string("bad\xff name.txt")), 5);
  write("old.txt", 6);
  const timespec old_times[2] = {{-100, 0}, {-100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root / "old.txt").c_str(), old_times, 0), 0);
  const timespec new_times[2] = {{1767225600, 999999999}, {1767225600, 999999999}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root / "docs/report.pdf").c_str(), new_times, 0), 0);
  fs::create_symlink("docs/report.pdf", root / "link-to-file");

  const Json index = ok("storage_index_files");
  ASSERT_EQ(index.size(), 10u) << index.dump(1);
  std::map<std::string, Json> by_path;
  for (const auto& e : index) {
    EXPECT_EQ(std::vector<std::string>({"relative_path", "size_bytes", "sha256", "chunk_count", "modified_at"}), [&] {
      std::vector<std::string> k;
      for (auto& [key, v] : e.items()) k.push_back(key);
      return k;
    }());
    by_path[e["relative_path"]] = e;
  }
  struct Expect {
    std::string path;
    std::uint64_t size;
    std::uint64_t chunks;
  };
  const Expect expected[] = {
      {"empty.txt", 0, 1},
      {"one-chunk.bin", 1048576, 1},
      {"two-chunks.bin", 1048577, 2},
      {"docs/report.pdf", 1000, 1},
      {"docs/deep/Allocation.json", 11, 1},
      {"with space ü.txt", 3, 1},
      {"back/slash.txt", 4, 1},
      {"bad\xef\xbf\xbd name.txt", 5, 1},
      {"old.txt", 6, 1},
      {"link-to-file", std::string("docs/report.pdf").size(), 1},
  };
  for (const auto& x : expected) {
    ASSERT_TRUE(by_path.count(x.path)) << x.path;
    EXPECT_EQ(by_path[x.path]["size_bytes"], x.size) << x.path;
    EXPECT_EQ(by_path[x.path]["chunk_count"], x.chunks) << x.path;
  }
  EXPECT_EQ(by_path["empty.txt"]["sha256"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  for (const char* rel : {"one-chunk.bin", "two-chunks.bin", "docs/report.pdf", "with space ü.txt", "old.txt"})
    EXPECT_EQ(by_path[rel]["sha256"], sha256sum(root / rel)) << rel;
  EXPECT_EQ(by_path["link-to-file"]["sha256"], sha256sum(root / "docs/report.pdf"));  // the link's target is read
  EXPECT_EQ(by_path["old.txt"]["modified_at"], 0);
  EXPECT_EQ(by_path["docs/report.pdf"]["modified_at"], 1767225600);

  // Depth first: the sub-folder's files stand together where it was met.
  std::vector<std::string> order;
  for (const auto& e : index) order.push_back(e["relative_path"]);
  const auto first_docs = std::find_if(order.begin(), order.end(), [](auto& p) { return p.rfind("docs/", 0) == 0; });
  EXPECT_EQ(std::count_if(order.begin(), order.end(), [](auto& p) { return p.rfind("docs/", 0) == 0; }), 2);
  EXPECT_TRUE(std::all_of(first_docs, first_docs + 2, [](auto& p) { return p.rfind("docs/", 0) == 0; }));

  // The status counts everything, allocation.json and the link included.
  const std::uint64_t bytes = 0 + 1048576 + 1048577 + 1000 + 10 + 11 + 3 + 4 + 5 + 6 + 15;
  EXPECT_EQ(ok("storage_status"), status(root, 0, bytes, 11));

  // The same folder indexed on one thread gives the same answer, in the same order.
  auto serial = index_folder(root, 1);
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->size(), index.size());
  for (std::size_t i = 0; i < serial->size(); ++i) EXPECT_EQ((*serial)[i].sha256, index[i]["sha256"]);
}
#endif

TEST_F(StorageTest, ManyFoldersHashedWhileTheWalkGoesOnKeepTheWalksOrder) {
  // Hashing starts while the walk is still listing: files of many folders,
  // some folders nested between files, each file's content its own.
  const fs::path root = default_folder();
  for (int d = 0; d < 40; ++d) {
    const fs::path folder = root / ("d" + std::to_string(d)) / (d % 3 == 0 ? "inner" : "");
    fs::create_directories(folder);
    for (int f = 0; f < 25; ++f)
      std::ofstream(folder / ("f" + std::to_string(f)), std::ios::binary)
          << std::string(static_cast<std::size_t>(d * 97 + f * 13), static_cast<char>('a' + (d + f) % 26));
  }
  auto serial = index_folder(root, 1);
  ASSERT_TRUE(serial);
  ASSERT_EQ(serial->size(), 1000u);
  for (const unsigned threads : {2u, 4u}) {
    auto parallel = index_folder(root, threads);
    ASSERT_TRUE(parallel) << threads;
    ASSERT_EQ(parallel->size(), serial->size());
    for (std::size_t i = 0; i < serial->size(); ++i) {
      EXPECT_EQ((*parallel)[i].relative_path, (*serial)[i].relative_path) << threads << " " << i;
      EXPECT_EQ((*parallel)[i].sha256, (*serial)[i].sha256) << (*serial)[i].relative_path;
    }
  }
  for (const std::size_t i : {0ul, 499ul, 999ul})
    EXPECT_EQ((*serial)[i].sha256, sha256sum(root / (*serial)[i].relative_path)) << (*serial)[i].relative_path;
}

TEST_F(StorageTest, LargeFilesHashInAStreamToTheSameDigest) {
  // Past the size where reading and hashing run on two threads.
  const fs::path root = default_folder();
  fs::create_directories(root);
  std::string content(9 * 1048576 + 3, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(root / "big.bin", std::ios::binary) << content;
  const Json index = ok("storage_index_files");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0]["sha256"], sha256sum(root / "big.bin"));
  EXPECT_EQ(index[0]["chunk_count"], 10);
}

#ifndef _WIN32  // named pipes and links as Linux has them
TEST_F(StorageTest, UnreadableEntriesFailTheWholeIndex) {
  const fs::path root = default_folder();
  fs::create_directories(root / "sub");
  std::ofstream(root / "fine.txt") << "fine";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"link to a folder", [&] { fs::create_directory_symlink(root / "sub", root / "folder-link"); }},
      {"dangling link", [&] { fs::create_symlink(root / "nowhere", root / "dangling"); }},
      {"named pipe", [&] { ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(fails("storage_index_files"), "READ_FILE_FAIL") << c.what;
    // The status only lists: it still answers, counting the entry as a file.
    EXPECT_EQ(ok("storage_status")["file_count"], 2) << c.what;
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename() != "fine.txt" && e.path().filename() != "sub") fs::remove(e.path());
  }
  EXPECT_EQ(ok("storage_index_files").size(), 1u);
}
#endif

TEST_F(StorageTest, AllocationCreatesTheDataFolderWhenNoWalletWasSaved) {
  EXPECT_FALSE(fs::exists(home.data_folder()));
  const fs::path custom = home.root() / "elsewhere";
  EXPECT_EQ(ok("storage_allocate", {{"capacityGb", 1}, {"path", custom.string()}}), status(custom, 1, 0, 0));
  EXPECT_TRUE(fs::exists(record()));
}

#ifndef _WIN32  // the folders come from HOME
TEST_F(StorageTest, UnresolvableDataFolder) {
  const std::string home_env = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(fails("storage_status"), "DIR_ERROR");
  EXPECT_EQ(fails("storage_index_files"), "DIR_ERROR");
  EXPECT_EQ(fails("storage_allocate", {{"capacityGb", 1}}), "DIR_ERROR");
  if (!home_env.empty()) ::setenv("HOME", home_env.c_str(), 1);
}
#endif

TEST_F(StorageTest, OpenAndPickTheFolder) {
  EXPECT_EQ(fails("open_storage_folder", {{"path", ""}}), "STORAGE_PATH_REQUIRED");
  EXPECT_EQ(fails("open_storage_folder", {{"path", " \u3000 "}}), "STORAGE_PATH_REQUIRED");
  EXPECT_TRUE(shell.opener.opened().empty());
  EXPECT_TRUE(ok("open_storage_folder", {{"path", "/no/such/folder"}}).is_null());  // existence is not checked
  ASSERT_EQ(shell.opener.opened().size(), 1u);
  EXPECT_EQ(shell.opener.opened()[0].kind, "folder");
  EXPECT_EQ(shell.opener.opened()[0].target, "/no/such/folder");
#ifndef _WIN32  // xdg-open reads a leading dash as an option
  EXPECT_EQ(path_argument("--help"), "./--help");
  EXPECT_EQ(path_argument("/home/p/-x"), "/home/p/-x");
#endif

  EXPECT_EQ(fails("pick_storage_folder"), "NO_NATIVE_DIALOG");  // no window, no answer preset
  shell.picker.set_answer(std::nullopt);
  EXPECT_EQ(fails("pick_storage_folder"), "DIALOG_CANCELLED");
  shell.picker.set_answer("/home/p/Node Storage");
  EXPECT_EQ(ok("pick_storage_folder"), "/home/p/Node Storage");
}

#ifndef _WIN32  // DeepChain
TEST_F(StorageTest, FoldersOfAnyDepthAreWalkedAndIndexed) {
  // 20,000 levels overflowed the stack of a recursive walk; a file this deep
  // lies far beyond the longest path the system opens.
  const fs::path target = home.root() / "deep";
  fs::create_directories(target);
  {
    DeepChain chain(target, 20000, "bottom.bin", "x");
    EXPECT_EQ(ok("storage_allocate", {{"capacityGb", 1}, {"path", target.string()}}), status(target, 1, 1, 1));
    const Json index = ok("storage_index_files");
    ASSERT_EQ(index.size(), 1u);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "d/";
    EXPECT_EQ(index[0]["relative_path"], expected + "bottom.bin");
    EXPECT_EQ(index[0]["sha256"], "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881");
  }
  EXPECT_TRUE(fs::is_empty(target));
}
#endif

#ifndef _WIN32  // named pipes
TEST_F(StorageTest, RecordsThatAreNoSmallRegularFileAreRefusedAtOnce) {
  ok("storage_allocate", {{"capacityGb", 4}});
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;
  };
  const Case cases[] = {
      // A named pipe used to block the reader (and every command behind it) for good.
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(record().c_str(), 0600), 0); }, "STORAGE_META_READ_FAIL"},
      // A link to an endless device used to be read until memory ran out.
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", record()); }, "STORAGE_META_READ_FAIL"},
      {"larger than 1 MiB", [&] { std::ofstream(record()) << std::string((1 << 20) + 1, ' ') << "{}"; },
       "STORAGE_META_READ_FAIL"},
      // Nesting this deep used to overflow the stack while the record was parsed.
      {"nested 200,000 deep",
       [&] { std::ofstream(record()) << "[" << std::string(200000, '[') << std::string(200000, ']') << ",{\"a\":1}]"; },
       "STORAGE_META_PARSE_FAIL"},
      {"nested 300 deep",
       [&] {
         std::ofstream(record()) << R"({"capacity_gb":4,"allocated_at":"x","storage_path":null,"x":)"
                                 << std::string(300, '[') << std::string(300, ']') << "}";
       },
       "STORAGE_META_PARSE_FAIL"},
      {"junk after a NUL",
       [&] {
         std::ofstream(record(), std::ios::binary)
             << R"({"capacity_gb":4,"allocated_at":"2026-01-01T00:00:00+00:00","storage_path":null})" << '\0' << "junk";
       },
       "STORAGE_META_PARSE_FAIL"},
  };
  for (const auto& c : cases) {
    fs::remove(record());
    c.make();
    EXPECT_EQ(fails("storage_status"), c.error) << c.what;
  }
}
#endif

TEST_F(StorageTest, AllocatedPathsAreRecordedAsTheFolderActuallyUsed) {
  // A NUL would have cut the name short: the folder made would not be the one recorded.
  EXPECT_EQ(fails("storage_allocate",
                  {{"capacityGb", 2}, {"path", (home.root() / "cut").string() + std::string(1, '\0') + "off"}}),
            "DIR_CREATE_FAIL");
  EXPECT_FALSE(fs::exists(home.root() / "cut"));
  EXPECT_FALSE(fs::exists(record()));
  // A relative path is made and recorded as the absolute folder it names now.
  const fs::path before = fs::current_path();
  fs::current_path(home.root());
  const Json answer = ok("storage_allocate", {{"capacityGb", 2}, {"path", "relative store"}});
  fs::current_path(before);
  EXPECT_EQ(answer, status(home.root() / "relative store", 2, 0, 0));
  EXPECT_EQ(Json::parse(*read_whole_file(record()))["storage_path"], (home.root() / "relative store").string());
  EXPECT_EQ(ok("storage_status")["path"], (home.root() / "relative store").string());
}

#ifndef _WIN32  // names that are no UTF-8
TEST_F(StorageTest, APickedFolderWhoseNameIsNotUtf8IsRefused) {
  shell.picker.set_answer("/home/p/caf\xe9");  // Latin-1 bytes: U+FFFD would name another folder
  EXPECT_EQ(fails("pick_storage_folder"), "FOLDER_NAME_NOT_UTF8");
}
#endif

#ifndef _WIN32  // modes, the superuser and HOME
TEST(StorageFolderCheck, ATypedFolderIsAbsoluteAFolderAndWritableOrCanBeMadeThere) {
  TempDir dir;
  const auto root = dir.path().string();
  dir.write("plain.txt", "x");
  fs::create_directories(dir.path() / "Existing");
  fs::create_directories(dir.path() / "Locked");
  ::chmod((dir.path() / "Locked").c_str(), 0500);
  const bool root_user = ::geteuid() == 0;  // the superuser writes anywhere

  struct Case {
    std::string typed;
    std::string answer;  // the path, or the error
  };
  const Case cases[] = {
      {"", "STORAGE_PATH_REQUIRED"},
      {"   ", "STORAGE_PATH_REQUIRED"},
      {"relative/folder", "FOLDER_NOT_ABSOLUTE"},
      {"./Existing", "FOLDER_NOT_ABSOLUTE"},
      {root + "/caf\xe9", "FOLDER_NAME_NOT_UTF8"},
      {root + "/plain.txt", "NOT_A_FOLDER"},
      {root + "/plain.txt/below", "NOT_A_FOLDER"},
      {root + "/Existing", root + "/Existing"},
      {root + "/Existing/", root + "/Existing"},
      {root + "/Existing/../Existing/./", root + "/Existing"},
      {root + "/New/Deeper", root + "/New/Deeper"},
      {root + "/Locked/New", root_user ? root + "/Locked/New" : "FOLDER_NOT_WRITABLE"},
  };
  for (const auto& c : cases) {
    auto checked = check_storage_folder(c.typed);
    EXPECT_EQ(checked ? *checked : checked.error(), c.answer) << c.typed;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "New")) << "the check makes nothing";

  // "~/" is the home folder.
  const char* home = std::getenv("HOME");
  ::setenv("HOME", root.c_str(), 1);
  auto at_home = check_storage_folder("~/Existing");
  if (home)
    ::setenv("HOME", home, 1);
  else
    ::unsetenv("HOME");
  ASSERT_TRUE(at_home);
  EXPECT_EQ(*at_home, root + "/Existing");
  ::chmod((dir.path() / "Locked").c_str(), 0700);
}
#endif
