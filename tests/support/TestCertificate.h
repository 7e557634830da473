#pragma once
#include <string>

namespace testsupport {

// A self-signed certificate for 127.0.0.1 (named in its alternative names,
// which clients match) and its key, as PEM files.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath);

} // namespace testsupport
