// The Windows mail transport: a small SMTP dialogue over Winsock, upgraded with STARTTLS to the
// platform's TLS (Schannel through SSPI). The server's certificate is checked by hand after the
// handshake (chain and host name, through CryptoAPI) before the login is sent.
#define SECURITY_WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "web/encoding.h"
#include "web/mail_message.h"
#include "web/smtp_reply.h"
#include "web/smtp_transport.h"

namespace razi::web {
namespace {

// The SSL policy's flag that accepts a root the system does not know (wininet.h).
constexpr DWORD kIgnoreUnknownCa = 0x00000100;

// One time budget for a whole connection. Every wait takes what is left since construction rather
// than a fresh timeout per step. GetTickCount64 does not wrap, and a negative budget counts as
// zero.
class Deadline {
 public:
  explicit Deadline(long ms) : end_(GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0)) {}
  // Returns 0 once the end has passed, which makes the next select a single poll.
  long Left() const {
    ULONGLONG now = GetTickCount64();
    return now >= end_ ? 0 : static_cast<long>(end_ - now);
  }

 private:
  ULONGLONG end_;
};

// Waits until the socket can be read (or written); false at the deadline.
bool WaitFor(SOCKET s, bool write, const Deadline& deadline) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set errors;
  FD_ZERO(&errors);
  FD_SET(s, &errors);
  long left = deadline.Left();
  // Milliseconds become a timeval: 2500 left gives {2, 500000}.
  timeval tv{left / 1000, (left % 1000) * 1000};
  // Winsock ignores the first argument. The error set lets a refused connect end the wait early,
  // but only readiness in the wanted set counts as success.
  int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
  return n > 0 && FD_ISSET(s, &set);
}

// Each byte becomes one wchar_t unchanged, so this suits only ASCII text such as host names.
std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::string HexStatus(long status) {
  char text[16];
  // Formats the status as 32 unsigned bits, so -1 gives "0xFFFFFFFF".
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

using Reply = SmtpReply;

// One connection: plain Winsock first, Schannel after STARTTLS.
class SmtpConnection {
 public:
  // The deadline starts here, so connecting, the TLS handshake and every command share timeout_ms.
  explicit SmtpConnection(long timeout_ms) : deadline_(timeout_ms) {}
  // The flags guard against releasing handles that were never obtained.
  ~SmtpConnection() {
    if (have_context_) DeleteSecurityContext(&context_);
    if (have_credentials_) FreeCredentialsHandle(&credentials_);
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  SmtpConnection(const SmtpConnection&) = delete;
  SmtpConnection& operator=(const SmtpConnection&) = delete;

  // Returns empty text once a socket is connected, otherwise the reason. The socket stays
  // non-blocking, and every later send and receive relies on WaitFor for that reason.
  std::string Connect(const std::string& host, int port) {
    static std::once_flag started;
    std::call_once(started, [] {
      WSADATA data;
      WSAStartup(MAKEWORD(2, 2), &data);
    });
    std::string name = host;
    // An IPv6 literal such as "[::1]" loses its brackets before lookup.
    if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
        found == nullptr)
      return "cannot resolve the mail server";
    std::string error = "cannot connect to the mail server";
    // Each resolved address is tried in turn while time remains. A failed socket is closed before
    // the next attempt.
    for (addrinfo* a = found; a != nullptr && deadline_.Left() > 0; a = a->ai_next) {
      SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      u_long nonblocking = 1;
      ioctlsocket(s, FIONBIO, &nonblocking);
      int rc = connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
      bool connected = rc == 0;
      // For a non-blocking connect, WSAEWOULDBLOCK means the attempt is in progress. Writability
      // ends the wait, and SO_ERROR then tells success from refusal.
      if (!connected && WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, deadline_)) {
        int so_error = 0;
        int len = sizeof so_error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
        connected = so_error == 0;
      }
      if (connected) {
        socket_ = s;
        error.clear();
        break;
      }
      closesocket(s);
    }
    freeaddrinfo(found);
    // The timeout message replaces the generic one only when the whole budget was used up.
    if (!error.empty() && deadline_.Left() == 0) error = "the mail server did not answer in time";
    return error;
  }

  // Becomes true from the first handshake step on, not only after the handshake completes.
  bool tls() const { return have_context_; }

  // Sends one command line (or any text) in the clear or over TLS.
  bool Send(std::string_view text) { return have_context_ ? SendTls(text) : SendRaw(text); }

  // ReadSmtpReply consumes plain_ and calls the lambda for more. Under TLS, ReceiveTls decrypts
  // straight into plain_ and ignores the argument.
  bool ReadReply(Reply& reply) {
    return ReadSmtpReply(plain_, [this](std::string& into) {
      return have_context_ ? ReceiveTls() : ReceiveRaw(into);
    }, reply);
  }

  // Anything the server sent that was not read yet.
  bool HasUnreadData() const { return !plain_.empty(); }

  // The TLS handshake with the host's name, then the check of its certificate.
  std::string StartTls(const std::string& host, const std::string& ca_pem) {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // Manual validation stops Schannel from rejecting the certificate itself, so CheckCertificate
    // can apply the configured authorities. NO_DEFAULT_CREDS keeps any client certificate from
    // being offered.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    SECURITY_STATUS st = AcquireCredentialsHandleA(
        nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr,
        nullptr, &credentials_, &expiry);
    if (st != SEC_E_OK) return "TLS unavailable (" + HexStatus(st) + ")";
    have_credentials_ = true;
    host_ = host;
    // The bare host name is given to the handshake as its target and is later matched against the
    // certificate.
    if (host_.size() > 2 && host_.front() == '[') host_ = host_.substr(1, host_.size() - 2);
    std::string error = Handshake({});
    if (!error.empty()) return error;
    // The header, trailer and maximum record sizes read here are what SendTls lays out. The
    // certificate check runs last, so a caller sends nothing more until this returns empty.
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
      return "TLS session unusable";
    return CheckCertificate(ca_pem);
  }

 private:
  // Sends may be partial, so the loop resends the rest after waiting for writability. The shared
  // deadline bounds the whole loop.
  bool SendRaw(std::string_view data) {
    while (!data.empty()) {
      if (!WaitFor(socket_, true, deadline_)) return false;
      int n = send(socket_, data.data(), static_cast<int>(data.size()), 0);
      if (n <= 0) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
        return false;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Appends what the socket has to `into`; false when it closed, failed or stayed silent.
  bool ReceiveRaw(std::string& into) {
    for (;;) {
      if (!WaitFor(socket_, false, deadline_)) return false;
      char buf[8192];
      // A return of 0 means the server closed the connection and yields false.
      int n = recv(socket_, buf, sizeof buf, 0);
      if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
        return true;
      }
      if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return false;
    }
  }

  // The handshake loop; `pending` holds handshake bytes already received (renegotiation).
  std::string Handshake(std::string pending) {
    // With ISC_REQ_ALLOCATE_MEMORY, SSPI allocates each output token, and each one is freed with
    // FreeContextBuffer after sending.
    const DWORD flags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                        ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                        ISC_REQ_MANUAL_CRED_VALIDATION;
    // A new handshake starts with the target name and no input. Later rounds, and a renegotiation,
    // pass the received bytes in in_desc.
    bool first = !have_context_;
    bool read_more = false;
    for (;;) {
      if (read_more && !ReceiveRaw(pending)) return "TLS handshake with the mail server failed";
      // The first round reads nothing: a new handshake has nothing to read yet, and a
      // renegotiation already holds its bytes.
      read_more = true;
      SecBuffer in_buffers[2] = {
          {static_cast<unsigned long>(pending.size()), SECBUFFER_TOKEN, pending.data()},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in_buffers};
      SecBuffer out_buffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out_buffers};
      DWORD out_flags = 0;
      TimeStamp expiry;
      SECURITY_STATUS st = InitializeSecurityContextA(
          &credentials_, first ? nullptr : &context_,
          first ? const_cast<char*>(host_.c_str()) : nullptr, flags, 0, 0,
          first ? nullptr : &in_desc, 0, first ? &context_ : nullptr, &out_desc, &out_flags,
          &expiry);
      // Once the first call has produced a context, the flag is set so the destructor deletes it
      // even if a later round fails.
      if (first && (st == SEC_E_OK || st == SEC_I_CONTINUE_NEEDED)) have_context_ = true;
      first = false;
      // A token is sent even alongside a failing status, since it may carry an alert for the
      // server.
      if (out_buffers[0].cbBuffer > 0 && out_buffers[0].pvBuffer != nullptr) {
        bool sent = SendRaw(std::string_view(static_cast<const char*>(out_buffers[0].pvBuffer),
                                             out_buffers[0].cbBuffer));
        FreeContextBuffer(out_buffers[0].pvBuffer);
        if (!sent) return "TLS handshake with the mail server failed";
      }
      // The record is not complete yet, so more bytes are read and appended to pending, which is
      // kept as it is.
      if (st == SEC_E_INCOMPLETE_MESSAGE) continue;
      if (st != SEC_E_OK && st != SEC_I_CONTINUE_NEEDED)
        return "TLS handshake with the mail server failed (" + HexStatus(st) + ")";
      // SECBUFFER_EXTRA counts unconsumed bytes at the end of pending. With 1200 bytes and 200
      // extra, the last 200 are kept for the next round.
      if (in_buffers[1].BufferType == SECBUFFER_EXTRA && in_buffers[1].cbBuffer > 0)
        pending = pending.substr(pending.size() - in_buffers[1].cbBuffer);
      else
        pending.clear();
      if (st == SEC_E_OK) {
        // Bytes left after the final handshake message are already application records, so
        // ReceiveTls decrypts them first.
        encrypted_ = std::move(pending);
        return {};
      }
      // Leftover bytes are processed before anything new is read.
      read_more = pending.empty();
    }
  }

  // The certificate must pass the chain check and then the SSL policy, which includes the host
  // name. Every store, chain and certificate is released before returning, on every path.
  std::string CheckCertificate(const std::string& ca_pem) {
    PCCERT_CONTEXT server = nullptr;
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server) !=
            SEC_E_OK ||
        server == nullptr)
      return "the mail server sent no certificate";

    // The authorities named by the settings, when any.
    HCERTSTORE trusted = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    std::size_t at = 0;
    bool custom = false;
    // Each PEM block is decoded and added to the memory store. A block that fails to decode is
    // skipped silently.
    while ((at = ca_pem.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos) {
      std::size_t end = ca_pem.find("-----END CERTIFICATE-----", at);
      if (end == std::string::npos) break;
      // 25 is the length of the END marker, so the block includes it.
      end += 25;
      DWORD size = 0;
      const char* block = ca_pem.data() + at;
      auto length = static_cast<DWORD>(end - at);
      if (CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                               nullptr)) {
        std::vector<BYTE> der(size);
        if (CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                                 nullptr, nullptr) &&
            CertAddEncodedCertificateToStore(trusted, X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_ALWAYS, nullptr))
          custom = true;
      }
      at = end;
    }
    // A non-empty certificate setting from which nothing was loaded is an error, not a fallback to
    // the system's roots.
    if (!ca_pem.empty() && !custom) {
      CertCloseStore(trusted, 0);
      CertFreeCertificateContext(server);
      return "the certificate file holds no certificate";
    }

    HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    // The chain is built from the intermediates the server sent plus the named authorities. The
    // server-authentication usage is required of it.
    CertAddStoreToCollection(extra, server->hCertStore, 0, 0);
    CertAddStoreToCollection(extra, trusted, 0, 0);
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA chain_para{};
    chain_para.cbSize = sizeof chain_para;
    chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
    chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    std::string error;
    if (!CertGetCertificateChain(nullptr, server, nullptr, extra, &chain_para, 0, nullptr,
                                 &chain) ||
        chain == nullptr || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
      error = "the mail server's certificate cannot be checked";
    } else if (custom) {
      // Only a chain ending in one of the named authorities counts.
      const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
      PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
      bool known = false;
      // Passing the previous context to CertEnumCertificatesInStore frees it, so the loop leaves
      // nothing to release.
      for (PCCERT_CONTEXT ca = CertEnumCertificatesInStore(trusted, nullptr); ca != nullptr;
           ca = CertEnumCertificatesInStore(trusted, ca)) {
        if (ca->cbCertEncoded == root->cbCertEncoded &&
            std::memcmp(ca->pbCertEncoded, root->pbCertEncoded, root->cbCertEncoded) == 0)
          known = true;
      }
      // A root the system does not know is expected with named authorities. Any other trust error
      // still rejects the chain.
      DWORD other = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
      if (!known || other != 0) error = "the mail server's certificate is not trusted";
    }
    if (error.empty()) {
      std::wstring name = Widen(host_);
      SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
      ssl.cbSize = sizeof ssl;
      ssl.dwAuthType = AUTHTYPE_SERVER;
      // With named authorities, the unknown root is ignored here because it has already been
      // matched byte for byte. Otherwise the system's roots decide.
      ssl.fdwChecks = custom ? kIgnoreUnknownCa : 0;
      ssl.pwszServerName = name.data();
      CERT_CHAIN_POLICY_PARA policy{};
      policy.cbSize = sizeof policy;
      policy.pvExtraPolicyPara = &ssl;
      CERT_CHAIN_POLICY_STATUS status{};
      status.cbSize = sizeof status;
      if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) ||
          status.dwError != 0)
        error = "the mail server's certificate is not trusted (" +
                HexStatus(static_cast<long>(status.dwError)) + ")";
    }
    if (chain != nullptr) CertFreeCertificateChain(chain);
    CertCloseStore(extra, 0);
    CertCloseStore(trusted, 0);
    CertFreeCertificateContext(server);
    return error;
  }

  bool SendTls(std::string_view text) {
    while (!text.empty()) {
      // Text is cut into records of at most cbMaximumMessage: 40000 bytes with a 16384 maximum go
      // as 16384, 16384 and 7232.
      std::size_t chunk = std::min<std::size_t>(text.size(), sizes_.cbMaximumMessage);
      std::vector<char> buf(sizes_.cbHeader + chunk + sizes_.cbTrailer);
      std::memcpy(buf.data() + sizes_.cbHeader, text.data(), chunk);
      SecBuffer buffers[4] = {
          {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, buf.data()},
          {static_cast<unsigned long>(chunk), SECBUFFER_DATA, buf.data() + sizes_.cbHeader},
          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, buf.data() + sizes_.cbHeader + chunk},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return false;
      // The length sent sums the three buffers as EncryptMessage left them, since it may shorten
      // the trailer.
      if (!SendRaw(std::string_view(buf.data(), buffers[0].cbBuffer + buffers[1].cbBuffer +
                                                     buffers[2].cbBuffer)))
        return false;
      text.remove_prefix(chunk);
    }
    return true;
  }

  // Decrypts at least some plaintext into plain_; false when the session ended or failed.
  bool ReceiveTls() {
    for (;;) {
      // DecryptMessage works in place over encrypted_. The three empty buffers receive its header,
      // data, trailer and extra outputs.
      if (!encrypted_.empty()) {
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        SECURITY_STATUS st = DecryptMessage(&context_, &desc, 0, nullptr);
        if (st == SEC_E_OK || st == SEC_I_RENEGOTIATE || st == SEC_I_CONTEXT_EXPIRED) {
          bool got = false;
          std::string rest;
          // The data and extra buffers point into encrypted_, so both are copied out before
          // encrypted_ is replaced.
          for (const auto& b : buffers) {
            if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
              plain_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
              got = true;
            } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
              rest.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
            }
          }
          encrypted_ = std::move(rest);
          // The server ended the session; any plaintext from this last record still counts as a
          // success.
          if (st == SEC_I_CONTEXT_EXPIRED) return got;
          if (st == SEC_I_RENEGOTIATE) {
            // Undecrypted bytes are handed to Handshake as pending input. Handshake leaves its own
            // leftovers in encrypted_ when it finishes.
            std::string pending = std::move(encrypted_);
            encrypted_.clear();
            if (!Handshake(std::move(pending)).empty()) return false;
          }
          if (got) return true;
          continue;
        }
        if (st != SEC_E_INCOMPLETE_MESSAGE) return false;
      }
      // Ciphertext is appended, so an incomplete record grows until it can be decrypted.
      if (!ReceiveRaw(encrypted_)) return false;
    }
  }

  Deadline deadline_;
  SOCKET socket_ = INVALID_SOCKET;
  std::string host_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool have_credentials_ = false;
  bool have_context_ = false;
  // Filled by StartTls and used by SendTls for every record.
  SecPkgContext_StreamSizes sizes_{};
  std::string encrypted_;  // received TLS bytes not decrypted yet
  std::string plain_;      // received text not read yet
};

// Sends a command and reads the reply; false when the exchange failed or the code is not one
// of those expected (the reply is kept for the error text).
bool Command(SmtpConnection& c, std::string_view line, Reply& reply, int expected,
             int also = 0) {
  std::string text(line);
  // SMTP lines end in CRLF.
  text += "\r\n";
  if (!c.Send(text) || !c.ReadReply(reply)) {
    // An empty reply carries code 0, which Refused reports as the server having stopped answering.
    reply = Reply{};
    return false;
  }
  // An also of 0 adds nothing. RCPT passes 251 so that either 250 or 251 is accepted.
  return reply.code == expected || (also != 0 && reply.code == also);
}

std::string Refused(const char* what, const Reply& reply) {
  if (reply.code == 0) return std::string(what) + ": the mail server stopped answering";
  return std::string(what) + ": " + reply.text;
}

// Greeting, EHLO, STARTTLS with the certificate check, EHLO again and the login. Empty text when
// the connection is ready for a mail.
std::string OpenSession(SmtpConnection& c, const SmtpServer& server) {
  std::string error = c.Connect(server.host, server.port);
  if (!error.empty()) return error;
  Reply reply;
  // The server must greet with 220 before EHLO.
  if (!c.ReadReply(reply) || reply.code != 220) return Refused("greeting", reply);
  if (!Command(c, "EHLO razi", reply, 250)) return Refused("EHLO", reply);
  // Without STARTTLS, the session is closed with QUIT, so credentials are never sent over a plain
  // connection.
  if (!SmtpOffers(reply, "STARTTLS")) {
    Command(c, "QUIT", reply, 221);
    return "the mail server offers no STARTTLS: the login is not sent in the clear";
  }
  if (!Command(c, "STARTTLS", reply, 220)) return Refused("STARTTLS", reply);
  // Bytes buffered after the 220 would be read later as if they were part of the encrypted
  // session, so the session is refused instead.
  if (c.HasUnreadData()) return "the mail server sent data before TLS began";
  error = c.StartTls(server.host, server.ca_pem);
  if (!error.empty()) return error;
  // EHLO is repeated over TLS, and only this second list is searched for AUTH.
  if (!Command(c, "EHLO razi", reply, 250)) return Refused("EHLO", reply);
  std::string mechanisms;
  if (!SmtpOffers(reply, "AUTH", &mechanisms)) return "the mail server offers no login";
  mechanisms += ' ';
  // '=' becomes a space and a space is appended, so a name matches only as a whole word between
  // spaces.
  for (char& ch : mechanisms) ch = ch == '=' ? ' ' : ch;  // the old form "AUTH=PLAIN LOGIN"
  if (mechanisms.find(" PLAIN ") != std::string::npos) {
    std::string token;
    // The PLAIN token is an empty authorization identity, then NUL, user, NUL, password, sent
    // base64-encoded in one command that expects 235.
    token += '\0';
    token += server.user;
    token += '\0';
    token += server.password;
    if (!Command(c, "AUTH PLAIN " + Base64Encode(token), reply, 235))
      return Refused("login refused", reply);
  } else if (mechanisms.find(" LOGIN ") != std::string::npos) {
    // LOGIN is a three-step exchange: each 334 prompt is answered with base64 text, the user first
    // and then the password.
    if (!Command(c, "AUTH LOGIN", reply, 334) ||
        !Command(c, Base64Encode(server.user), reply, 334) ||
        !Command(c, Base64Encode(server.password), reply, 235))
      return Refused("login refused", reply);
  } else {
    return "the mail server offers neither AUTH PLAIN nor AUTH LOGIN";
  }
  return {};
}

class SchannelSmtpTransport final : public SmtpTransport {
 public:
  // Runs the full session, including the certificate check and the login, then ends politely with
  // QUIT. HideSecret is applied to the error text returned.
  std::string CheckLogin(const SmtpServer& server) override {
    SmtpConnection c(server.timeout_ms);
    std::string error = OpenSession(c, server);
    if (error.empty()) {
      Reply reply;
      Command(c, "QUIT", reply, 221);
    }
    return HideSecret(error, server.user, server.password);
  }

  // Each step runs only if every step before it succeeded, and the first error is kept.
  std::string Send(const SmtpServer& server, const SmtpMail& mail) override {
    // The envelope addresses are clean already; checked again since they go into commands.
    if (CleanMailAddress(mail.from) != mail.from || CleanMailAddress(mail.to) != mail.to)
      return "bad mail address";
    SmtpConnection c(server.timeout_ms);
    std::string error = OpenSession(c, server);
    Reply reply;
    if (error.empty() && !Command(c, "MAIL FROM:<" + mail.from + ">", reply, 250))
      error = Refused("sender refused", reply);
    if (error.empty() && !Command(c, "RCPT TO:<" + mail.to + ">", reply, 250, 251))
      error = Refused("recipient refused", reply);
    if (error.empty() && !Command(c, "DATA", reply, 354)) error = Refused("DATA refused", reply);
    if (error.empty()) {
      // The message body is dot-stuffed before sending. A 250 is expected once it ends.
      if (!c.Send(DotStuffForData(mail.message)) || !c.ReadReply(reply) || reply.code != 250)
        error = Refused("mail refused", reply);
    }
    // QUIT is sent only after success. On failure, the destructor just closes the socket.
    if (error.empty()) Command(c, "QUIT", reply, 221);
    return HideSecret(error, server.user, server.password);
  }
};

}  // namespace

// One transport per process, created on first use. It holds no connection state, since each call
// builds its own SmtpConnection.
SmtpTransport& PlatformSmtpTransport() {
  static SchannelSmtpTransport transport;
  return transport;
}

}  // namespace razi::web
