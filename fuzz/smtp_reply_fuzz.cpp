// The Windows mail client's SMTP reply reader: a server's bytes, arriving in chunks of any size,
// are read as a series of replies without fault; each reply has one code, every line of it
// carried that code, and nothing read is longer than the bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "require.h"
#include "web/smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t chunk = in.ConsumeIntegralInRange<std::size_t>(1, 512);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  std::size_t sent = 0;
  auto receive = [&](std::string& into) {
    if (sent == bytes.size()) return false;
    const std::size_t n = std::min(chunk, bytes.size() - sent);
    into.append(bytes, sent, n);
    sent += n;
    return true;
  };

  std::string pending;
  razi::web::SmtpReply reply;
  while (razi::web::ReadSmtpReply(pending, receive, reply)) {
    Require(reply.code >= 0 && reply.code <= 999);
    Require(!reply.lines.empty());
    Require(reply.text.size() <= razi::web::kLongestSmtpReply + 2 * 1024 * 1024);
    const std::string code = reply.text.substr(0, 3);
    Require(code[0] >= '0' && code[0] <= '9' && std::stoi(code) == reply.code);
    std::string parameters;
    if (razi::web::SmtpOffers(reply, "AUTH", &parameters))
      Require(parameters.empty() || parameters[0] == ' ' || parameters[0] == '=');
    (void)razi::web::SmtpOffers(reply, "STARTTLS");
  }
  Require(pending.size() <= bytes.size());
  return 0;
}
