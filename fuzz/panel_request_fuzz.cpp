// The settings panel server's request reader (the Windows build's own; the Linux build uses
// cpp-httplib): any bytes, delivered in chunks of any size, are read without fault, within the
// head and body bounds, and a request read whole has the body its Content-Length gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "require.h"
#include "platform/local_http_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t chunk = in.ConsumeIntegralInRange<std::size_t>(1, 9000);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  std::size_t sent = 0;
  auto receive = [&](char* buffer, int room) -> int {
    const std::size_t n = std::min({chunk, bytes.size() - sent, static_cast<std::size_t>(room)});
    std::memcpy(buffer, bytes.data() + sent, n);
    sent += n;
    return static_cast<int>(n);
  };

  razi::platform::HttpRequest request;
  int error_status = 0;
  const bool read = razi::platform::ReadHttpRequest(receive, request, error_status);
  Require(sent <= bytes.size());
  if (!read) {
    Require(error_status == 0 || error_status == 400 || error_status == 413);
    return 0;
  }
  Require(error_status == 0);
  Require(request.body.size() <= razi::platform::kMaxRequestBodyBytes);
  Require(request.method.find(' ') == std::string::npos);
  Require(request.path.find('?') == std::string::npos);
  const std::string length = request.Header("Content-Length");
  Require(request.body.size() == (length.empty() ? 0 : std::stoul(length)));
  Require(!request.HasHeader("Transfer-Encoding"));
  const std::size_t head_end = bytes.find("\r\n\r\n");
  Require(head_end != std::string::npos && head_end <= razi::platform::kMaxRequestHeadBytes + 8192);
  Require(bytes.compare(head_end + 4, request.body.size(), request.body) == 0);
  return 0;
}
