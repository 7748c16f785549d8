// The portable part of the local HTTP server interface.
#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/local_http_server.h"

namespace razi::platform {

namespace {

// Compares byte by byte without regard to ASCII case; the cast to unsigned char keeps tolower
// defined for bytes above 0x7F.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Strips only spaces and tabs at both ends, the whitespace allowed around a header's name and
// value.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A Content-Length value: decimal digits only. nullopt for anything else; a value beyond the
// body bound is the bound plus one.
std::optional<std::size_t> ContentLength(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    // Clamping at the bound plus one keeps the value from overflowing: "99999999999999999999"
    // stops at kMaxRequestBodyBytes + 1, which later gives a 413.
    length = std::min(length * 10 + static_cast<std::size_t>(c - '0'), kMaxRequestBodyBytes + 1);
  }
  return length;
}

}  // namespace

bool ReadHttpRequest(const std::function<int(char* buffer, int size)>& receive,
                     HttpRequest& request, int& error_status) {
  std::string data;
  char buffer[8192];
  std::size_t header_end = std::string::npos;
  // The head bound is checked before each receive, so the data may pass it by up to one buffer
  // before the 413.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxRequestHeadBytes) {
      error_status = 413;
      return false;
    }
    const int n = receive(buffer, static_cast<int>(sizeof buffer));
    // The connection ended or failed, so nothing can be answered and error_status is left
    // unchanged.
    if (n <= 0) return false;
    data.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer));
  }
  const std::string_view head = std::string_view(data).substr(0, header_end);
  // Bytes that came in the same receive as the blank line are the start of the body.
  std::string body = data.substr(header_end + 4);

  // A head without CRLF is only a request line, and the header loop below is then skipped.
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const std::size_t first = request_line.find(' ');
  const std::size_t second =
      first == std::string_view::npos ? first : request_line.find(' ', first + 1);
  // Needs two spaces: "GET /a HTTP/1.1" gives first = 3 and second = 6, so the target is "/a".
  if (second == std::string_view::npos) {
    error_status = 400;
    return false;
  }
  request.method = std::string(request_line.substr(0, first));
  const std::string_view target = request_line.substr(first + 1, second - first - 1);
  const std::size_t question = target.find('?');
  // Without "?", substr(0, npos) takes the whole target as the path.
  request.path = std::string(target.substr(0, question));
  request.query =
      question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));

  std::optional<std::size_t> length;
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    // Each header line starts two bytes past the previous CRLF; the last one runs to the end of
    // the head.
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(
        start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    // A repeated Content-Length with the same value is accepted.
    if (SameName(name, "content-length")) {
      const std::optional<std::size_t> given = ContentLength(value);
      // Two lengths that disagree leave the body's end unknown.
      if (!given || (length && *length != *given)) {
        error_status = 400;
        return false;
      }
      length = given;
    }
    if (SameName(name, "transfer-encoding")) {
      error_status = 400;
      return false;
    }
    // Headers are kept trimmed, in order of arrival, duplicates included.
    request.headers.emplace_back(std::string(name), std::string(value));
  }
  // No Content-Length means an empty body; a clamped value lands here as 413.
  if (length.value_or(0) > kMaxRequestBodyBytes) {
    error_status = 413;
    return false;
  }
  while (body.size() < length.value_or(0)) {
    const int n = receive(buffer, static_cast<int>(sizeof buffer));
    if (n <= 0) return false;
    body.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer));
  }
  // Bytes past the announced length, if any came, are dropped.
  body.resize(length.value_or(0));
  request.body = std::move(body);
  return true;
}

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameName(key, name)) return value;
  // An empty value and a missing header look alike here; HasHeader tells them apart.
  return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& header : headers)
    if (SameName(header.first, name)) return true;
  return false;
}

}  // namespace razi::platform
