#include "service/FeedbackRequest.h"

#include <array>
#include <nlohmann/json.hpp>

namespace feedback {
namespace {

enum class Kind { String, Integer };

struct Field {
    const char* name;
    Kind kind;
};

// The record's members; the game writes them in this order.
constexpr std::array<Field, 10> fields{{{"userId", Kind::String},
                                        {"userName", Kind::String},
                                        {"sex", Kind::Integer},
                                        {"mobile", Kind::String},
                                        {"email", Kind::String},
                                        {"content", Kind::String},
                                        {"type", Kind::Integer},
                                        {"area", Kind::String},
                                        {"subject", Kind::String},
                                        {"appId", Kind::String}}};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Something the game's address check could have let through: a name, an at
// sign, a domain, nothing that would split a line or a header.
bool PlausibleAddress(const std::string& email) {
    // "a@b" passes, since no dot is required; "@b", "a@" and "a@b@c" do not.
    std::size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find('@', at + 1) != std::string::npos)
        return false;
    // Read as unsigned, so UTF-8 bytes from 0x80 up pass instead of counting as negative and so as
    // control characters.
    for (unsigned char c : email)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

} // namespace

std::optional<std::string> FeedbackRequest::FormDecode(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must be there: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= body.size()) return std::nullopt;
            int high = HexValue(body[i + 1]), low = HexValue(body[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<FeedbackRequest> FeedbackRequest::FromFormBody(std::string_view body, std::string& reason) {
    auto text = FormDecode(body);
    if (!text) {
        reason = "the body is not form-encoded";
        return std::nullopt;
    }
    // The JSON reader takes a NUL for the end of its input and would store
    // the record without what follows; JSON itself never holds one.
    if (text->find('\0') != std::string::npos) {
        reason = "the body holds a NUL character";
        return std::nullopt;
    }
    // The parser also refuses text that is not UTF-8.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions*/ false);
    if (json.is_discarded()) {
        reason = "the body is not JSON";
        return std::nullopt;
    }
    if (!json.is_object()) {
        reason = "the record is not a JSON object";
        return std::nullopt;
    }
    for (const Field& field : fields) {
        auto it = json.find(field.name);
        if (it == json.end()) {
            reason = std::string("the record has no ") + field.name;
            return std::nullopt;
        }
        bool right = field.kind == Kind::String ? it->is_string() : it->is_number_integer();
        if (!right) {
            reason = std::string(field.name) +
                     (field.kind == Kind::String ? " must be a string" : " must be a whole number");
            return std::nullopt;
        }
    }
    if (json.size() != fields.size()) {
        reason = "the record has members a feedback record does not";
        return std::nullopt;
    }
    if (!PlausibleAddress(json["email"].get<std::string>())) {
        reason = "email is not an e-mail address";
        return std::nullopt;
    }
    return FeedbackRequest{json.dump()};
}

} // namespace feedback
