// The portable part of the local HTTP server interface: headers and the request head's parser.
#include <algorithm>
#include <cctype>

#include "platform/local_http_server.h"
#include "platform/platform.h"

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

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header name or method: visible characters without separators.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127 ||
        std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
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

std::int64_t SteadyMilliseconds() {
  const std::int64_t per_ms = std::max<std::int64_t>(1, PerformanceFrequency() / 1000);
  return PerformanceCounter() / per_ms;
}

int ParseRequestHead(std::string_view head, HttpRequest& request, std::uint64_t& content_length) {
  content_length = 0;
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const std::size_t first = request_line.find(' ');
  const std::size_t second =
      first == std::string_view::npos ? first : request_line.find(' ', first + 1);
  if (second == std::string_view::npos) return 400;
  const std::string_view method = request_line.substr(0, first);
  const std::string_view target = request_line.substr(first + 1, second - first - 1);
  const std::string_view version = request_line.substr(second + 1);
  if (!IsToken(method) || target.empty() || target.front() != '/' ||
      target.find_first_of(" \t") != std::string_view::npos ||
      (version != "HTTP/1.1" && version != "HTTP/1.0"))
    return 400;
  request.method = std::string(method);
  const std::size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  request.query =
      question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));

  bool has_host = false, has_length = false;
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(
        start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    const std::size_t colon = line.find(':');
    // No colon, a name with blanks (or a folded line) or characters no name has: refused, so
    // nothing reads a header this parser did not see.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return 400;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameName(name, "Transfer-Encoding")) return 501;  // the panel's page sends no chunks
    if (SameName(name, "Host")) {
      if (has_host) return 400;
      has_host = true;
    }
    if (SameName(name, "Content-Length")) {
      if (has_length || value.empty() || value.size() > 18) return 400;
      for (char c : value)
        if (c < '0' || c > '9') return 400;
      content_length = std::stoull(std::string(value));
      has_length = true;
    }
    request.headers.emplace_back(std::string(name), std::string(value));
  }
  return 0;
}

}  // namespace razi::platform
