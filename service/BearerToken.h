#pragma once
#include <string>
#include <string_view>

namespace feedback {

// The operators' token for the listing. Never printed.
class BearerToken {
public:
    BearerToken() = default;

    // The token in `path`, surrounding white space trimmed. A missing file
    // gives no token (`note` says so); any other read failure throws
    // std::runtime_error.
    static BearerToken FromFile(const std::string& path, std::string& note);
    static BearerToken FromText(std::string_view text);

    // False: the listing is off.
    bool Enabled() const { return !token.empty(); }

    // Whether an Authorization header value carries this token
    // ("Bearer <token>", scheme in any case). Takes as long whatever part of
    // the token matches.
    bool Accepts(std::string_view authorization) const;

private:
    std::string token;
};

} // namespace feedback
