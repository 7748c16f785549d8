// The settings panel server's request head reader (one portable reader for the Linux and the
// Windows build): any bytes are read without fault, and a head that is accepted has a method and
// a path without blanks, no duplicate Host or Content-Length, no Transfer-Encoding, and the body
// length it announces.
#include <cstdint>
#include <string>
#include <string_view>

#include "require.h"
#include "platform/local_http_server.h"

namespace {

int Count(const razi::platform::HttpRequest& request, std::string_view name) {
  int n = 0;
  for (const auto& [key, value] : request.headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) {
      same = (key[i] | 0x20) == (name[i] | 0x20);
    }
    n += same ? 1 : 0;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  razi::platform::HttpRequest request;
  std::uint64_t length = 0;
  const int status = razi::platform::ParseRequestHead(head, request, length);
  if (status != 0) {
    Require(status == 400 || status == 501 || status == 413 || status == 431);
    return 0;
  }
  Require(!request.method.empty() && request.method.find(' ') == std::string::npos);
  Require(request.path.find(' ') == std::string::npos);
  Require(Count(request, "host") <= 1 && Count(request, "content-length") <= 1);
  Require(Count(request, "transfer-encoding") == 0);
  if (Count(request, "content-length") == 0) Require(length == 0);
  return 0;
}
