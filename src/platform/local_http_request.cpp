// The portable part of the local HTTP server interface.
#include <cctype>

#include "platform/local_http_server.h"

namespace razi::platform {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameName(key, name)) return value;
  return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& header : headers)
    if (SameName(header.first, name)) return true;
  return false;
}

}  // namespace razi::platform
