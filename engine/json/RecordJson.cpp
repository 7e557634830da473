#include "engine/json/RecordJson.h"

#include <cmath>

namespace engine {

namespace {

std::string Compose(const std::string& path, const std::string& message) {
    return path.empty() ? message : path + ": " + message;
}

} // namespace

JsonError::JsonError(std::string path_, std::string message_)
    : std::runtime_error(Compose(path_, message_)),
      path(std::move(path_)),
      message(std::move(message_)) {}

nlohmann::ordered_json ParseJsonDocument(std::string_view text) {
    using Json = nlohmann::ordered_json;
    // The parser itself keeps its own stack; the depth is checked as each
    // object or array opens, so nothing deeper is ever built.
    Json::parser_callback_t limit = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= MaxJsonDepth)
            throw JsonError({}, "nested deeper than " + std::to_string(MaxJsonDepth) + " levels");
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limit);
    } catch (const Json::exception& e) {
        // Not only syntax: a number too large for a double is an out_of_range.
        throw JsonError({}, e.what());
    }
}

namespace json_detail {

std::string_view DescribeValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: break;
    }
    return "nothing";
}

namespace {

// Shortest form that reads back, for quoting a number in a message.
std::string Quote(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

void ThrowWrongType(const std::string& path, std::string_view expected, const Json& got) {
    std::string message = "expected ";
    message += expected;
    message += ", got ";
    message += DescribeValue(got);
    throw JsonError(path, std::move(message));
}

void ThrowOutOfRange(const std::string& path, const Json& got, std::string_view typeName) {
    std::string message = Quote(got);
    message += " is out of range for ";
    message += typeName;
    throw JsonError(path, std::move(message));
}

WideInteger ToWideInteger(const Json& value, const std::string& path, std::string_view typeName) {
    WideInteger wide;
    switch (value.type()) {
    case Json::value_t::number_integer: {
        // The parser only stores negative values here, but a built value may
        // hold any sign.
        auto v = value.get<std::int64_t>();
        wide.isNegative = v < 0;
        if (wide.isNegative) wide.negative = v;
        else wide.nonNegative = static_cast<std::uint64_t>(v);
        return wide;
    }
    case Json::value_t::number_unsigned: wide.nonNegative = value.get<std::uint64_t>(); return wide;
    case Json::value_t::number_float: {
        double v = value.get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) {
            throw JsonError(path, "expected an integer, got " + Quote(value));
        }
        // Both bounds are powers of two, so they are exact as doubles.
        constexpr double twoTo63 = 9223372036854775808.0;
        constexpr double twoTo64 = 18446744073709551616.0;
        if (v >= 0 && v < twoTo64) {
            wide.nonNegative = static_cast<std::uint64_t>(v);
        } else if (v < 0 && v >= -twoTo63) {
            wide.isNegative = true;
            wide.negative = static_cast<std::int64_t>(v);
        } else {
            ThrowOutOfRange(path, value, typeName);
        }
        return wide;
    }
    default: ThrowWrongType(path, "an integer", value);
    }
}

void AppendField(std::string& path, std::string_view name) {
    if (!path.empty()) path += '.';
    path += name;
}

void AppendIndex(std::string& path, std::size_t index) {
    path += '[';
    path += std::to_string(index);
    path += ']';
}

Json Parse(std::string_view text) { return ParseJsonDocument(text); }

std::string Dump(const Json& value, bool pretty) {
    return value.dump(pretty ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}

} // namespace json_detail

} // namespace engine
