// The Windows build's transport until WinHTTP is put under the same interface: every exchange
// fails cleanly, so each feature gives its own failure reply.
#include "web/http_transport.h"

namespace razi::web {
namespace {

class UnavailableTransport final : public HttpTransport {
 public:
  HttpResult Perform(const HttpExchange&) override {
    HttpResult result;
    result.failure = HttpFailure::kUnsupported;
    return result;
  }
};

}  // namespace

HttpTransport& PlatformTransport() {
  static UnavailableTransport transport;
  return transport;
}

}  // namespace razi::web
