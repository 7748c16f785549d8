// A key and a certificate for 127.0.0.1 and localhost, signed by itself, for the local TLS fakes:
// no client trusts it unless told to (the certificate is its own CA).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace razi::test {

class SelfSignedCertificate {
 public:
  SelfSignedCertificate();
  ~SelfSignedCertificate();
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

  // Owned here; a TLS context that uses them takes its own references.
  X509* Certificate() const { return cert_; }
  EVP_PKEY* Key() const { return key_; }
  // The certificate in PEM, for a client told to trust it.
  std::string Pem() const;

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

}  // namespace razi::test
