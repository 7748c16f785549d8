// The Linux mail transport: libcurl's SMTP with STARTTLS required before the login.
#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "web/mail_message.h"
#include "web/smtp_transport.h"

namespace razi::web {
namespace {

// Lets unique_ptr run curl_easy_cleanup on every return path of OpenHandle, CheckLogin and Send.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
// Frees the recipient list once Send returns; the handle points at that list, so it must live
// until curl_easy_perform is done.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Read cursor over the message that libcurl pulls during the upload; `at` counts the bytes already
// handed over, from 0 up to text->size().
struct Upload {
  const std::string* text = nullptr;
  std::size_t at = 0;
};

// Copies at most size*count bytes from the cursor and moves it on; returning 0 once all is handed
// over ends the upload. A 10-byte message read through a 4-byte buffer gives 4, 4, 2, then 0.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  std::size_t n = std::min(size * count, up->text->size() - up->at);
  std::memcpy(buffer, up->text->data() + up->at, n);
  up->at += n;
  return n;
}

// A handle set up for the server: smtp only, TLS required before anything is sent beyond
// EHLO, certificate and host name verified, the whole conversation bounded by the time-out.
std::unique_ptr<CURL, EasyDeleter> OpenHandle(const SmtpServer& server, std::string& url,
                                              char* error_buffer) {
  // libcurl's global set-up runs once per process before the first easy handle, even when several
  // threads open handles at the same time.
  static std::once_flag init_once;
  std::call_once(init_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return easy;
  CURL* h = easy.get();
  url = "smtp://" + server.host + ":" + std::to_string(server.port);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Only plain smtp is allowed; TLS comes from STARTTLS on the same connection.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // CURLUSESSL_ALL makes the conversation fail unless STARTTLS succeeds, so the login is never
  // sent in the clear.
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!server.ca_pem.empty()) {
    // CURL_BLOB_COPY makes libcurl keep its own copy, so the local blob may end with this block;
    // clearing CAPATH leaves only the given authorities.
    curl_blob blob{const_cast<char*>(server.ca_pem.data()), server.ca_pem.size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);  // only the named authorities
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, server.timeout_ms);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, server.timeout_ms);
  // An empty proxy string turns off any proxy, the environment's included.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_USERNAME, server.user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, server.password.c_str());
  return easy;
}

// Prefers libcurl's detailed error buffer, falls back to the generic text for the code, and to
// "mail error N" when that text is under two characters; the result passes through HideSecret with
// the user and password.
std::string ErrorText(CURLcode code, const char* error_buffer, const SmtpServer& server) {
  std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  if (text.size() < 2) text = "mail error " + std::to_string(static_cast<int>(code));
  return HideSecret(text, server.user, server.password);
}

class CurlSmtpTransport final : public SmtpTransport {
 public:
  std::string CheckLogin(const SmtpServer& server) override {
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::string url;
    auto easy = OpenHandle(server, url, error_buffer);
    if (!easy) return "mail client unavailable";
    // Connection set-up only: greeting, EHLO, STARTTLS, EHLO, AUTH; QUIT when the handle goes.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
    // With CONNECT_ONLY the call returns once the connection is set up and logged in, so CURLE_OK
    // means the login worked.
    CURLcode code = curl_easy_perform(easy.get());
    return code == CURLE_OK ? std::string() : ErrorText(code, error_buffer, server);
  }

  std::string Send(const SmtpServer& server, const SmtpMail& mail) override {
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::string url;
    auto easy = OpenHandle(server, url, error_buffer);
    if (!easy) return "mail client unavailable";
    CURL* h = easy.get();
    const std::string from = "<" + mail.from + ">";
    const std::string to = "<" + mail.to + ">";
    std::unique_ptr<curl_slist, SlistDeleter> recipients(curl_slist_append(nullptr, to.c_str()));
    Upload upload{&mail.message, 0};
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.message.size()));
    CURLcode code = curl_easy_perform(h);
    return code == CURLE_OK ? std::string() : ErrorText(code, error_buffer, server);
  }
};

}  // namespace

SmtpTransport& PlatformSmtpTransport() {
  static CurlSmtpTransport transport;
  return transport;
}

}  // namespace razi::web
