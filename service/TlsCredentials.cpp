/*
 * Hands the TLS library a certificate chain and private key for each handshake, and lets them be
 * swapped while the server runs. Load builds a Set from two PEM files, checks that key and
 * certificate belong together and stores it without putting it in force. Install then publishes
 * the newest Set through one process-wide atomic pointer, which Retrieve reads at each handshake
 * without taking the lock.
 */
#include "service/TlsCredentials.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace feedback {
namespace {

constexpr unsigned longestChain = 16;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Borrows the string's bytes: the text must stay alive and unchanged while the datum is in use.
gnutls_datum_t Datum(std::string& text) {
    return {reinterpret_cast<unsigned char*>(text.data()), static_cast<unsigned>(text.size())};
}

} // namespace

struct TlsCredentials::Set {
    gnutls_pcert_st chain[longestChain]{};
    unsigned length = 0;
    gnutls_privkey_t key = nullptr;

    // Only the first `length` entries are released, so `length` must count exactly the
    // certificates that were filled in.
    ~Set() {
        for (unsigned i = 0; i < length; ++i) gnutls_pcert_deinit(&chain[i]);
        if (key) gnutls_privkey_deinit(key);
    }
};

namespace {

std::atomic<TlsCredentials::Set*>& Current() {
    static std::atomic<TlsCredentials::Set*> current{nullptr};
    return current;
}

int Retrieve(gnutls_session_t, const gnutls_datum_t*, int, const gnutls_pk_algorithm_t*, int, gnutls_pcert_st** chain,
             unsigned* length, gnutls_privkey_t* key) {
    // Loaded once, so that chain and key come from the same Set even if Install runs in between.
    TlsCredentials::Set* set = Current().load();
    // With nothing installed, a negative result fails the handshake.
    if (!set) return -1;
    *chain = set->chain;
    *length = set->length;
    *key = set->key;
    return 0;
}

// Whether the key and the first certificate hold the same public key.
bool KeyMatches(gnutls_pcert_st& certificate, gnutls_privkey_t key) {
    gnutls_pubkey_t fromKey = nullptr;
    if (gnutls_pubkey_init(&fromKey) < 0) return false;
    bool same = false;
    unsigned char a[64], b[64];
    // The sizes go in as capacity and come back as the bytes written: 32 of the 64 for SHA-256.
    std::size_t aSize = sizeof a, bSize = sizeof b;
    if (gnutls_pubkey_import_privkey(fromKey, key, 0, 0) >= 0 &&
        gnutls_pubkey_get_key_id(fromKey, GNUTLS_KEYID_USE_SHA256, a, &aSize) >= 0 &&
        gnutls_pubkey_get_key_id(certificate.pubkey, GNUTLS_KEYID_USE_SHA256, b, &bSize) >= 0)
        same = aSize == bSize && std::equal(a, a + aSize, b);
    gnutls_pubkey_deinit(fromKey);
    return same;
}

} // namespace

TlsCredentials::TlsCredentials() = default;

TlsCredentials::~TlsCredentials() {
    std::lock_guard guard(lock);
    for (auto& set : sets) {
        Set* expected = set.get();
        // Clears the pointer only if it still leads to one of this object's sets; a failed
        // exchange overwrites `expected`, hence a new one each time.
        Current().compare_exchange_strong(expected, nullptr);
    }
}

bool TlsCredentials::Load(const std::string& certFile, const std::string& keyFile, std::string& error) {
    std::string certText, keyText;
    for (auto [path, text] : {std::pair{&certFile, &certText}, std::pair{&keyFile, &keyText}}) {
        if (!ReadFile(*path, *text)) {
            error = "cannot read " + *path;
            return false;
        }
    }
    auto set = std::make_unique<Set>();
    gnutls_datum_t certDatum = Datum(certText);
    set->length = longestChain;
    int status = gnutls_pcert_list_import_x509_raw(set->chain, &set->length, &certDatum, GNUTLS_X509_FMT_PEM, 0);
    if (status < 0 || set->length == 0) {
        // Keeps ~Set from releasing entries the failed import did not fill.
        set->length = 0;
        error =
            "cannot use the certificate " + certFile + ": " + (status < 0 ? gnutls_strerror(status) : "it is empty");
        return false;
    }
    if (gnutls_privkey_init(&set->key) < 0) {
        error = "cannot set up a private key";
        return false;
    }
    gnutls_datum_t keyDatum = Datum(keyText);
    status = gnutls_privkey_import_x509_raw(set->key, &keyDatum, GNUTLS_X509_FMT_PEM, nullptr, 0);
    if (status < 0) {
        error = "cannot use the key " + keyFile + ": " + gnutls_strerror(status);
        return false;
    }
    if (!KeyMatches(set->chain[0], set->key)) {
        error = "the key " + keyFile + " does not belong to the certificate " + certFile;
        return false;
    }
    // Taken only now, so reading and parsing never hold up Install.
    std::lock_guard guard(lock);
    sets.push_back(std::move(set));
    return true;
}

void TlsCredentials::Install() {
    std::lock_guard guard(lock);
    if (!sets.empty()) Current().store(sets.back().get());
}

void* TlsCredentials::Callback() { return reinterpret_cast<void*>(&Retrieve); }

} // namespace feedback
