// The asset lookup: fallbacks, content types, the compressed table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>
#include "config/assets.h"
#include "config/embedded_file.h"
#include "core/json.h"

using namespace veltrane;
namespace fs = std::filesystem;

namespace {

// A folder that lives as long as the object and is removed with its contents at the end. The
// process id keeps test programs running side by side apart, and the counter keeps apart the
// folders of one process. Declare it before the FolderAssets that reads it, so that it is
// destroyed after it.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("veltrane-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // An earlier run that was killed may have left a folder under a reused process id; its files
    // would change which fallback step answers.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& rel, const std::string& content) const {
    fs::create_directories((path_ / rel).parent_path());
    // The unnamed stream closes at the end of this statement, so the content is in the file before
    // the next lookup reads it.
    std::ofstream(path_ / rel, std::ios::binary) << content;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A missing file reads as an empty string, not as an error, so a comparison with an asset that has
// content fails on the texts.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(AssetLookup, FallbackStepsInOrder) {
  TempDir dir;
  dir.write("index.html", "INDEX");
  dir.write("nodeexplorer.html", "EXPLORER");
  // Both docs/index.html and docs.html exist, so that /docs has two candidates and the order of
  // the steps decides between them.
  dir.write("docs/index.html", "DOCS");
  dir.write("docs.html", "DOCS-HTML");
  dir.write("a b.js", "SPACE");
  dir.write("app.js", "APP");
  const FolderAssets source(dir.path());

  // The served path is checked beside the body because it tells which step answered: /nodeexplorer
  // must report /nodeexplorer.html, not the path that was asked for.
  struct Case {
    const char* request;
    const char* served_path;
    const char* body;
  };
  const Case cases[] = {
      {"/", "/index.html", "INDEX"},
      {"", "/index.html", "INDEX"},
      {"/index.html", "/index.html", "INDEX"},
      {"/app.js", "/app.js", "APP"},
      {"/app.js/", "/app.js", "APP"},                       // one trailing slash removed
      {"/nodeexplorer", "/nodeexplorer.html", "EXPLORER"},  // step 3
      {"/docs", "/docs.html", "DOCS-HTML"},                 // .html wins over /index.html
      {"/docs/", "/docs.html", "DOCS-HTML"},
      {"/a%20b.js", "/a b.js", "SPACE"},        // percent-escapes decoded
      {"/missing.js", "/index.html", "INDEX"},  // step 5
      {"/App.js", "/index.html", "INDEX"},      // case-sensitive
      {"/../secret", "/index.html", "INDEX"},   // never leaves the folder
      {"/%2e%2e/secret", "/index.html", "INDEX"},
  };
  for (const auto& c : cases) {
    // The assertion after this ends the test on a missing asset, since the lines below it
    // dereference the result.
    auto a = lookup_asset(source, c.request);
    ASSERT_TRUE(a) << c.request;
    EXPECT_EQ(a->path, c.served_path) << c.request;
    EXPECT_EQ(a->body, c.body) << c.request;
  }
}

TEST(AssetLookup, APageFolderStillGetsTheBuiltInThirdPartyCode) {
  // Under --ui-dir the charting library (built from its npm package, never
  // kept under ui/) used to be answered with index.html.
  TempDir dir;
  // With an index.html present the last fallback can answer too, so the path check below proves
  // that the library itself was found.
  dir.write("index.html", "INDEX");
  const FolderAssets source(dir.path());
  auto chart = lookup_asset(source, "/chart.umd.js");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->path, "/chart.umd.js");
  EXPECT_EQ(chart->content_type, "text/javascript");
  EXPECT_NE(chart->body.find("Chart"), std::string::npos);
  // A copy in the folder wins; files of our own are never taken from the program.
  dir.write("chart.umd.js", "LOCAL");
  // Written after the source was built and still found, so FolderAssets may not rely on a list of
  // files taken at construction.
  EXPECT_EQ(lookup_asset(source, "/chart.umd.js")->body, "LOCAL");
  // The program's own table does hold /app.js, yet a page folder without that file must fall back
  // to its index.html.
  EXPECT_EQ(lookup_asset(source, "/app.js")->path, "/index.html");
  EXPECT_TRUE(is_vendored_asset("/chart.umd.js"));
  EXPECT_FALSE(is_vendored_asset("/app.js"));
}

TEST(AssetLookup, SubfolderIndexIsTheFourthStep) {
  TempDir dir;
  dir.write("index.html", "INDEX");
  dir.write("guide/index.html", "GUIDE");
  const FolderAssets source(dir.path());
  std::vector<std::string> log;
  auto a = lookup_asset(source, "/guide", [&](const std::string& line) { log.push_back(line); });
  ASSERT_TRUE(a);
  EXPECT_EQ(a->path, "/guide/index.html");
  // One line is logged for each step that misses, naming the next candidate: guide misses,
  // guide.html misses, and guide/index.html is served, which makes two lines.
  EXPECT_EQ(log, (std::vector<std::string>{"Asset `guide` not found; fallback to guide.html",
                                           "Asset `guide` not found; fallback to guide/index.html"}));
  log.clear();
  lookup_asset(source, "/x.js", [&](const std::string& line) { log.push_back(line); });
  // Here the request and both derived names miss, which makes three lines. The size is asserted
  // first because log[2] would otherwise read past the end.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Asset `x.js` not found; fallback to index.html");
}

TEST(AssetLookup, ContentTypesByExtension) {
  // The last extension decides: node-logo.svg.png is a PNG and manifest.web.json is plain JSON.
  // Only the path is passed, so no such file need exist.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/styles.css", "text/css"},
      {"/app.js", "text/javascript"},
      {"/manifest.web.json", "application/json"},
      {"/assets/icon-192.png", "image/png"},
      {"/assets/node-logo.svg.png", "image/png"},
      {"/assets/favicon.ico", "image/vnd.microsoft.icon"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(EmbeddedAssets, TheTableHoldsTheServedEntriesEachAsBuilt) {
  // The pages as the build bundled them (tools/bundle-ui.mjs).
  const fs::path built = VELTRANE_BUILT_UI_DIR;
  const EmbeddedAssets assets;
  std::vector<std::string> own;
  for (const auto& f : embedded_asset_table()) {
    auto body = assets.read(f.path);
    ASSERT_TRUE(body) << f.path;
    if (is_vendored_asset(f.path)) continue;  // built from npm packages: below
    // The leading slash is cut off because joining an absolute path would discard the build folder
    // and read from the file-system root.
    EXPECT_EQ(*body, slurp(built / std::string(f.path.substr(1)))) << f.path;
    own.emplace_back(f.path);
  }
  // The order of the table is not under test. The list below is compared as a sorted one, so a new
  // entry has to go in at its sorted place.
  std::sort(own.begin(), own.end());
  const std::vector<std::string> served = {"/app.js",
                                           "/assets/favicon.ico",
                                           "/assets/icon-192.png",
                                           "/assets/icon-512.png",
                                           "/assets/node-logo.svg.png",
                                           "/charts.js",
                                           "/firebase.js",
                                           "/index.html",
                                           "/manifest.web.json",
                                           "/node-network.js",
                                           "/nodeexplorer.html",
                                           "/nodexplorer.html",
                                           "/p2p.js",
                                           "/styles.css",
                                           "/veltrane-chain.json",
                                           "/veltrane-wallet.html",
                                           "/veltrane-walletconnect.json",
                                           "/wallet.js",
                                           "/worker.js"};
  // With the charting library, the twenty entries; besides them only the vendored registry client.
  EXPECT_EQ(own, served);
  // 19 entries of our own and 3 vendored ones, the charting library and the two firebase modules,
  // make 22. An extra vendored entry is skipped by the loop above and shows up only in this count.
  EXPECT_EQ(embedded_asset_table().size(), served.size() + 3);
}

TEST(EmbeddedAssets, ThirdPartyPageCodeComesFromItsNpmPackages) {
  const fs::path npm = fs::path(VELTRANE_SOURCE_DIR) / "node_modules";
  const EmbeddedAssets assets;
  EXPECT_EQ(assets.read("/chart.umd.js"), slurp(npm / "chart.js/dist/chart.umd.js"));
  EXPECT_EQ(assets.read("/vendor/firebase-app.js"), slurp(npm / "firebase/firebase-app.js"));
  // The database module as shipped, except that it imports the app module
  // served beside it rather than the one on Google's CDN.
  std::string database = slurp(npm / "firebase/firebase-database.js");
  // The quotes and the version are part of the search, so a package that imports another version
  // is not matched and the test stops at the assertion below, before replace could throw on npos.
  const std::string cdn = "\"https://www.gstatic.com/firebasejs/10.7.1/firebase-app.js\"";
  const auto at = database.find(cdn);
  ASSERT_NE(at, std::string::npos);
  database.replace(at, cdn.size(), "\"./firebase-app.js\"");
  auto served = assets.read("/vendor/firebase-database.js");
  ASSERT_TRUE(served);
  EXPECT_EQ(*served, database);
  // Only the first import was replaced above, so this makes sure that no other mention of the CDN
  // is left in the served module.
  EXPECT_EQ(served->find("gstatic.com"), std::string::npos);
  for (const char* path : {"/chart.umd.js", "/vendor/firebase-app.js", "/vendor/firebase-database.js"}) {
    EXPECT_TRUE(is_vendored_asset(path)) << path;
    EXPECT_EQ(content_type_for(path), "text/javascript") << path;
  }
}

TEST(EmbeddedAssets, ManifestIsExact) {
  auto a = lookup_asset(EmbeddedAssets(), "/manifest.web.json");
  ASSERT_TRUE(a);
  // Compared as parsed JSON, so spacing and line breaks do not matter, while a changed, missing or
  // added field fails.
  EXPECT_EQ(Json::parse(a->body), Json::parse(R"({"name":"Veltrane Node","short_name":"VeltNode","start_url":".",
    "display":"standalone","background_color":"#0b0f1a","theme_color":"#0b0f1a",
    "icons":[{"src":"assets/icon-192.png","sizes":"192x192","type":"image/png"}]})"));
}
