// libFuzzer targets for every reader of outside or stored data. One binary
// per target; VELTRANE_FUZZ_TARGET picks the reader at compile time. Each
// must answer a value or an error for any input: a crash, a hang, a leak or
// undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/invoke_codec.h"
#include "config/deployment.h"
#include "services/minisign.h"
#include "services/update_manifest.h"
#include "shell/bridge/http_request.h"
#include "storage/storage_meta.h"
#include "wallet/keystore.h"

using namespace veltrane;

namespace {

// Splits the input at its first two NUL bytes: three independent texts.
struct Parts {
  std::string_view a, b, c;
};
[[maybe_unused]] Parts split3(std::string_view in) {
  Parts p;
  const auto first = in.find('\0');
  p.a = in.substr(0, first);
  if (first == std::string_view::npos) return p;
  in.remove_prefix(first + 1);
  const auto second = in.find('\0');
  p.b = in.substr(0, second);
  if (second != std::string_view::npos) p.c = in.substr(second + 1);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
#if VELTRANE_FUZZ_TARGET == 1
  (void)keystore_from_json(text);
#elif VELTRANE_FUZZ_TARGET == 2
  (void)storage_meta_from_json(text);
#elif VELTRANE_FUZZ_TARGET == 3
  (void)read_update_answer(text, "0.1.3");
#elif VELTRANE_FUZZ_TARGET == 4
  const Parts p = split3(text);
  (void)minisign_verify(p.a, p.b, ByteView(reinterpret_cast<const std::uint8_t*>(p.c.data()), p.c.size()));
#elif VELTRANE_FUZZ_TARGET == 5
  if (auto request = decode_invoke(text)) (void)encode_answer(Json(request->args));
#elif VELTRANE_FUZZ_TARGET == 6
  (void)Deployment::parse(std::string(text));
#elif VELTRANE_FUZZ_TARGET == 7
  const http::HeadParse head = http::parse_head(text);
  if (head.state == http::HeadParse::State::complete) {
    (void)head.request.param("auth");
    (void)head.request.cookie("veltrane_session");
    (void)head.request.keep_alive();
    (void)http::parse_chunked(text.substr(head.head_size), 1 << 20);
  }
#else
#error "VELTRANE_FUZZ_TARGET names no reader"
#endif
  return 0;
}
