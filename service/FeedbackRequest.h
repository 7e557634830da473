#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace feedback {

// A feedback record as the game posts it: the compact JSON record,
// URL-encoded as the whole form body (no "name=").
struct FeedbackRequest {
    // The record, written compactly in the order received.
    std::string record;

    // The record in `body`, or nothing with `reason` set to a short text
    // for the client.
    static std::optional<FeedbackRequest> FromFormBody(std::string_view body, std::string& reason);

    // Strict form decoding: '+' is a space, %XX a byte; a stray '%' fails.
    static std::optional<std::string> FormDecode(std::string_view body);
};

} // namespace feedback
