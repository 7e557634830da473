/*
 * Builds a P-256 key and an X.509 certificate in memory, signs the certificate with that key, then
 * writes the certificate and the key as PEM.
 */
#include "support/TestCertificate.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace testsupport {

void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    // A failed ASSERT returns from this function only, so the caller runs on unless it checks for
    // a fatal failure.
    ASSERT_TRUE(key);
    X509* cert = X509_new();
    // Version 3: alternative names are an extension, which older versions cannot carry.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets in seconds from now: valid from an hour ago until a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients match an address against the alternative names, not the common name.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, altName, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(altName);
    // The signature covers every field set above, so it has to come last.
    X509_sign(cert, key, EVP_sha256());
    FILE* out = std::fopen(certPath.c_str(), "w");
    ASSERT_TRUE(out) << certPath;
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(keyPath.c_str(), "w");
    ASSERT_TRUE(out) << keyPath;
    // No cipher is given, so the key is stored unencrypted and loads without a passphrase.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
}

} // namespace testsupport
