#include "support/self_signed.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <utility>

namespace razi::test {

SelfSignedCertificate::SelfSignedCertificate()
    : key_(EVP_EC_gen("P-256")), cert_(X509_new()) {
  if (key_ == nullptr || cert_ == nullptr) throw std::runtime_error("openssl: no key");
  // The value 2 means X.509 version 3, which the extensions below require.
  X509_set_version(cert_, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert_), 7);
  // Starts an hour back so that a clock running slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert_), 86400);
  X509_set_pubkey(cert_, key_);
  X509_NAME* name = X509_get_subject_name(cert_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject, so the certificate names itself as its signer.
  X509_set_issuer_name(cert_, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert_, cert_, nullptr, nullptr, 0);
  // Adds the address and host name a client matches against, and CA:TRUE so the certificate itself
  // can serve as the trust anchor a client is given.
  for (auto [nid, text] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                           std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, text);
    X509_add_ext(cert_, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signs last, after every field and extension is set, so the signature covers all of them.
  X509_sign(cert_, key_, EVP_sha256());
}

SelfSignedCertificate::~SelfSignedCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

std::string SelfSignedCertificate::Pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert_);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

}  // namespace razi::test
