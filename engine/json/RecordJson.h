#pragma once
#include <cassert>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// JSON for plain records. A record lists its fields once, in order:
//
//   struct RankData {
//       std::string name; int score = 0;
//       template <class V> void Fields(V& v) { v("name", name); v("score", score); }
//   };
//
// Fields must do nothing but hand each member to `v`; the writer calls it on
// const records (see WriteRecord).
//
// Field types: bool, integers, float, double, std::string, enums (as their
// underlying integer), std::vector and std::optional of a field type, nested
// records, std::map / nlohmann::ordered_map with std::string keys (a JSON
// object), and nlohmann::ordered_json (kept as is).

namespace engine {

// `path` names the value that failed, like `exchangeCardData[2].tick`;
// empty when the text itself or its top level is at fault.
class JsonError : public std::runtime_error {
public:
    JsonError(std::string path, std::string message);

    const std::string& Path() const noexcept { return path; }
    const std::string& Message() const noexcept { return message; }

private:
    std::string path;
    std::string message;
};

// How deep any JSON document the game reads may nest. Readers above the
// parser recurse, so a hostile file thousands of levels deep is refused
// here, before anything walks it; real files nest a dozen levels.
inline constexpr int MaxJsonDepth = 256;

// Parses a whole document; JsonError for bad JSON or nesting past MaxJsonDepth.
nlohmann::ordered_json ParseJsonDocument(std::string_view text);

namespace json_detail {

using Json = nlohmann::ordered_json;

// "a string", "an object"...: how messages name a JSON value's kind.
std::string_view DescribeValue(const Json& value);

// Only used to ask whether `Fields` accepts an arbitrary visitor.
struct FieldProbe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

} // namespace json_detail

template <class T>
concept JsonRecord = std::is_class_v<T> && requires(T& record, json_detail::FieldProbe& probe) {
    record.Fields(probe);
};

namespace json_detail {

template <class T>
inline constexpr bool dependentFalse = false;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class C, class A>
struct IsStringMap<nlohmann::ordered_map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool>;

// Not in the .cpp as templates: everything below is per field type.
[[noreturn]] void ThrowWrongType(const std::string& path, std::string_view expected, const Json& got);
[[noreturn]] void ThrowOutOfRange(const std::string& path, const Json& got, std::string_view typeName);

// A JSON number as an integer wider than any field: negative values in
// `negative`, the rest in `nonNegative`. Throws unless `value` is an integer
// or an integral floating number.
struct WideInteger {
    bool isNegative = false;
    std::int64_t negative = 0;
    std::uint64_t nonNegative = 0;
};
WideInteger ToWideInteger(const Json& value, const std::string& path, std::string_view typeName);

void AppendField(std::string& path, std::string_view name);
void AppendIndex(std::string& path, std::size_t index);

Json Parse(std::string_view text);
std::string Dump(const Json& value, bool pretty);

template <PlainInteger I>
constexpr std::string_view IntegerName() {
    if constexpr (std::is_signed_v<I>) {
        if constexpr (sizeof(I) == 1) return "int8";
        else if constexpr (sizeof(I) == 2) return "int16";
        else if constexpr (sizeof(I) == 4) return "int32";
        else return "int64";
    } else {
        if constexpr (sizeof(I) == 1) return "uint8";
        else if constexpr (sizeof(I) == 2) return "uint16";
        else if constexpr (sizeof(I) == 4) return "uint32";
        else return "uint64";
    }
}

template <class T>
Json WriteValue(const T& value);

struct RecordWriter {
    Json::object_t& object;

    template <class F>
    void operator()(std::string_view name, const F& field) {
        [[maybe_unused]] bool inserted = object.emplace(std::string(name), WriteValue(field)).second;
        assert(inserted && "field name listed twice in Fields");
    }
};

template <JsonRecord T>
Json WriteRecord(const T& record) {
    Json result = Json::object();
    RecordWriter writer{result.get_ref<Json::object_t&>()};
    // Fields is non-const only so the reader can share it. It merely passes
    // member references to the visitor, and RecordWriter takes them as const,
    // so nothing is written through the cast and a const record stays intact.
    const_cast<T&>(record).Fields(writer);
    return result;
}

template <class T>
Json WriteValue(const T& value) {
    if constexpr (std::same_as<T, Json>) {
        return value;
    } else if constexpr (std::same_as<T, bool>) {
        return Json(value);
    } else if constexpr (PlainInteger<T>) {
        // Widened so char-sized types are numbers, never characters.
        if constexpr (std::is_signed_v<T>) return Json(static_cast<std::int64_t>(value));
        else return Json(static_cast<std::uint64_t>(value));
    } else if constexpr (std::floating_point<T>) {
        return Json(static_cast<double>(value));
    } else if constexpr (std::same_as<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        return WriteValue(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? WriteValue(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json result = Json::array();
        auto& array = result.get_ref<Json::array_t&>();
        array.reserve(value.size());
        for (auto&& element : value) array.push_back(WriteValue(element));
        return result;
    } else if constexpr (IsStringMap<T>::value) {
        Json result = Json::object();
        auto& object = result.get_ref<Json::object_t&>();
        for (const auto& [key, element] : value) object.emplace(key, WriteValue(element));
        return result;
    } else if constexpr (JsonRecord<T>) {
        return WriteRecord(value);
    } else {
        static_assert(dependentFalse<T>, "unsupported record field type");
    }
}

template <class T>
void ReadValue(const Json& json, T& out, std::string& path);

struct RecordReader {
    const Json::object_t& object;
    std::string& path;

    template <class F>
    void operator()(std::string_view name, F& field) {
        // Linear scan: records are small and ordered_map has no const
        // heterogeneous find.
        for (const auto& [key, value] : object) {
            if (key != name) continue;
            std::size_t mark = path.size();
            AppendField(path, name);
            ReadValue(value, field, path);
            path.resize(mark);
            return;
        }
    }
};

template <JsonRecord T>
void ReadRecord(const Json& json, T& out, std::string& path) {
    if (!json.is_object()) ThrowWrongType(path, "an object", json);
    RecordReader reader{json.get_ref<const Json::object_t&>(), path};
    out.Fields(reader);
}

template <PlainInteger I>
void ReadInteger(const Json& json, I& out, const std::string& path) {
    WideInteger wide = ToWideInteger(json, path, IntegerName<I>());
    bool fits = wide.isNegative ? std::in_range<I>(wide.negative) : std::in_range<I>(wide.nonNegative);
    if (!fits) ThrowOutOfRange(path, json, IntegerName<I>());
    out = wide.isNegative ? static_cast<I>(wide.negative) : static_cast<I>(wide.nonNegative);
}

template <class T>
void ReadValue(const Json& json, T& out, std::string& path) {
    if constexpr (std::same_as<T, Json>) {
        out = json; // null included: it is a value here, not a gap
        return;
    } else if constexpr (IsOptional<T>::value) {
        if (json.is_null()) {
            out.reset();
            return;
        }
        if (!out) out.emplace();
        ReadValue(json, *out, path);
        return;
    } else {
        // Hand-edited files often null out what they mean to leave alone.
        if (json.is_null()) return;

        if constexpr (std::same_as<T, bool>) {
            if (!json.is_boolean()) ThrowWrongType(path, "a boolean", json);
            out = json.get<bool>();
        } else if constexpr (PlainInteger<T>) {
            ReadInteger(json, out, path);
        } else if constexpr (std::floating_point<T>) {
            if (!json.is_number()) ThrowWrongType(path, "a number", json);
            double value = json.get<double>();
            if constexpr (!std::same_as<T, double>) {
                if (std::isfinite(value) &&
                    (value > std::numeric_limits<T>::max() || value < std::numeric_limits<T>::lowest())) {
                    ThrowOutOfRange(path, json, "float");
                }
            }
            out = static_cast<T>(value);
        } else if constexpr (std::same_as<T, std::string>) {
            if (!json.is_string()) ThrowWrongType(path, "a string", json);
            out = json.get_ref<const std::string&>();
        } else if constexpr (std::is_enum_v<T>) {
            std::underlying_type_t<T> raw{};
            ReadInteger(json, raw, path);
            out = static_cast<T>(raw);
        } else if constexpr (IsVector<T>::value) {
            if (!json.is_array()) ThrowWrongType(path, "an array", json);
            const auto& array = json.get_ref<const Json::array_t&>();
            // Built aside so every element starts from its default, and so a
            // vector<bool> needs no special case.
            T result;
            result.reserve(array.size());
            std::size_t mark = path.size();
            for (std::size_t i = 0; i < array.size(); ++i) {
                typename T::value_type element{};
                AppendIndex(path, i);
                ReadValue(array[i], element, path);
                path.resize(mark);
                result.push_back(std::move(element));
            }
            out = std::move(result);
        } else if constexpr (IsStringMap<T>::value) {
            if (!json.is_object()) ThrowWrongType(path, "an object", json);
            T result;
            std::size_t mark = path.size();
            for (const auto& [key, value] : json.get_ref<const Json::object_t&>()) {
                typename T::mapped_type element{};
                AppendField(path, key);
                ReadValue(value, element, path);
                path.resize(mark);
                result.emplace(key, std::move(element));
            }
            out = std::move(result);
        } else if constexpr (JsonRecord<T>) {
            ReadRecord(json, out, path);
        } else {
            static_assert(dependentFalse<T>, "unsupported record field type");
        }
    }
}

} // namespace json_detail

// Every field, in declaration order, and nothing else.
template <JsonRecord T>
nlohmann::ordered_json ToJsonValue(const T& record) {
    return json_detail::WriteRecord(record);
}

// Strings go out as raw UTF-8; invalid bytes become U+FFFD instead of
// throwing, so a bad name can never stop a save. Pretty: 4-space indent.
template <JsonRecord T>
std::string ToJson(const T& record, bool pretty = false) {
    return json_detail::Dump(ToJsonValue(record), pretty);
}

// Fills the fields present in `json` and keeps the rest of `out` as it was;
// unknown keys are ignored. On JsonError `out` may be partly filled.
template <JsonRecord T>
void FromJsonValue(const nlohmann::ordered_json& json, T& out) {
    std::string path;
    json_detail::ReadRecord(json, out, path);
}

template <JsonRecord T>
void FromJson(std::string_view text, T& out) {
    FromJsonValue(json_detail::Parse(text), out);
}

// Like FromJson, but `out` is untouched unless the whole text reads cleanly.
template <JsonRecord T>
bool TryFromJson(std::string_view text, T& out, std::string* error = nullptr) {
    try {
        T copy = out;
        FromJson(text, copy);
        out = std::move(copy);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

} // namespace engine
