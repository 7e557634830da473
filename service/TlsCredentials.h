#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct gnutls_pcert_st;
struct gnutls_privkey_st;

namespace feedback {

// The server's certificate chain and key, read from PEM files and handed to
// each TLS handshake. Reload swaps them for new files while connections go
// on: handshakes begun before keep what they were given.
//
// The HTTP library asks for them through a callback without a context, so
// the credentials in force are the process's: one TLS server at a time.
class TlsCredentials {
public:
    TlsCredentials();
    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;

    // Reads both files. False with `error` saying what is wrong (a file
    // that cannot be read, not a certificate, a key that is not the
    // certificate's); what was in force stays then.
    bool Load(const std::string& certFile, const std::string& keyFile, std::string& error);

    // Makes these the credentials every new handshake gets.
    void Install();

    // The callback to give the HTTP library (gnutls_certificate_retrieve_function2).
    static void* Callback();

    // One chain and its key.
    struct Set;

private:
    std::mutex lock;
    // Every set ever loaded stays until the end: a handshake may still hold
    // pointers into an older one.
    std::vector<std::unique_ptr<Set>> sets;
};

} // namespace feedback
