#pragma once
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/utils/DateTime.h"

struct PlayerData;

// The ranges a readable record's values must lie in. A hand-edited or
// damaged file can hold any number; the rules above the record add to its
// counts and subtract its times, so out of range they would overflow.
//
// Each record lists its fields once, each with its range, in RangedFields:
//
//     template <class F>
//     void RangedFields(F& f) {
//         using namespace PlayerDataRanges;
//         f("useRain", useRain, Count);
//         f("email", email, Any);
//     }
//     template <class V>
//     void Fields(V& v) { PlayerDataRanges::Visit(*this, v); }
//
// The same list gives the JSON its keys, in order, and the load its checks.
// Every visitor of RangedFields takes exactly (name, member, range), so a
// field listed without a range, or with one that does not suit its type,
// does not build.
namespace PlayerDataRanges {

// Counts never go past this; a player reaches it in no lifetime, and
// adding to it cannot overflow a 32-bit count.
inline constexpr int MaxCount = 1'000'000'000;

// A whole number from `low` to `high`, both included.
struct Ints {
    int low;
    int high;
};
// How many of something: 0 .. MaxCount.
inline constexpr Ints Count{0, MaxCount};
// 0 or 1.
inline constexpr Ints Flag{0, 1};
constexpr Ints Between(int low, int high) { return {low, high}; }

// An instant in local ticks within the years 0001 .. 9999, the ones the
// calendar code can name.
struct TickRange {};
inline constexpr TickRange Tick{};

// Cash or energy: any finite amount; anything else becomes 0. A balance may
// be negative: spending is checked by the callers, not below them, and such
// a record already loads as it was saved.
struct MoneyRange {};
inline constexpr MoneyRange Money{};

// A fraction 0 .. 1; not a number becomes 0.
struct ProbabilityRange {};
inline constexpr ProbabilityRange Probability{};

// One of an enumeration's values, `first` .. `last` (the values between
// them are all named).
template <class E>
struct EnumRange {
    using Enum = E;
    E first;
    E last;
};
template <class E>
constexpr EnumRange<E> OneOf(E first, E last) {
    return {first, last};
}

// Said, not forgotten: any value will do (text, a value the game copes with
// whatever it is).
struct AnyRange {};
inline constexpr AnyRange Any{};

// A nested record, or a list of them, whose own fields carry their ranges.
struct NestedRange {};
inline constexpr NestedRange Nested{};

namespace detail {

template <class T>
struct Element {
    using type = T;
};
template <class T, class A>
struct Element<std::vector<T, A>> {
    using type = T;
};
// A list's ranges hold for each of its elements.
template <class T>
using ElementOf = typename Element<T>::type;

template <class T>
inline constexpr bool isVector = !std::same_as<ElementOf<T>, T>;

template <class R>
inline constexpr bool isEnumRange = false;
template <class E>
inline constexpr bool isEnumRange<EnumRange<E>> = true;

// Only used to ask whether a type lists ranged fields.
struct Probe {
    template <class M, class R>
    void operator()(std::string_view, M&, const R&) {}
};

template <class T>
concept RangedRecord = std::is_class_v<T> && requires(T& record, Probe& probe) {
    record.RangedFields(probe);
};

template <class R, class E>
constexpr bool EnumRangeOf() {
    if constexpr (isEnumRange<R>) return std::same_as<typename R::Enum, E>;
    else return false;
}

} // namespace detail

// Whether range R suits a member of type M (or each element of a list M).
template <class M, class R>
concept Fits = std::same_as<R, AnyRange> ||(std::same_as<R, Ints>&& std::same_as<detail::ElementOf<M>, int>) ||
               (std::same_as<R, TickRange> && std::same_as<detail::ElementOf<M>, std::int64_t>) ||
               ((std::same_as<R, MoneyRange> ||
                 std::same_as<R, ProbabilityRange>)&&std::floating_point<detail::ElementOf<M>>) ||
               detail::EnumRangeOf<R, detail::ElementOf<M>>() ||
               (std::same_as<R, NestedRange> && detail::RangedRecord<detail::ElementOf<M>>);

// Hands each field to a plain-record visitor (the JSON reader and writer),
// which knows nothing of ranges.
template <class V>
class PlainFields {
public:
    explicit PlainFields(V& visitor) : v(visitor) {}

    template <class M, class R>
    requires Fits<M, R>
    void operator()(std::string_view name, M& member, const R&) { v(name, member); }

private:
    V& v;
};

template <class Record, class V>
void Visit(Record& record, V& v) {
    PlainFields<V> fields(v);
    record.RangedFields(fields);
}

// Brings each value it is handed into its range and collects the names of
// the fields it changed, once each: "level", "exchangeCardData.tick" (a
// list's elements share the list's name).
class Clamper {
public:
    Clamper(std::vector<std::string>& changedNames, std::string namePrefix)
        : changed(changedNames),
          prefix(std::move(namePrefix)) {}

    template <class M, class R>
    requires Fits<M, R>
    void operator()(std::string_view name, M& member, const R& range) {
        if constexpr (!std::same_as<R, AnyRange>) {
            std::string path = prefix + std::string(name);
            if constexpr (detail::isVector<M>) {
                for (auto& element : member) One(path, element, range);
            } else {
                One(path, member, range);
            }
        }
    }

private:
    void One(const std::string& name, int& value, Ints range) { Into(name, value, range.low, range.high); }
    void One(const std::string& name, std::int64_t& value, TickRange) {
        Into<std::int64_t>(name, value, 0, KestinCommon::DateTime::MaxTicks);
    }
    template <std::floating_point F>
    void One(const std::string& name, F& value, MoneyRange) {
        if (!std::isfinite(value)) Set(name, value, F{0});
    }
    template <std::floating_point F>
    void One(const std::string& name, F& value, ProbabilityRange) {
        if (std::isnan(value)) Set(name, value, F{0});
        else Into<F>(name, value, 0, 1);
    }
    template <class E>
    void One(const std::string& name, E& value, EnumRange<E> range) {
        using U = std::underlying_type_t<E>;
        U raw = static_cast<U>(value);
        Into<U>(name, raw, static_cast<U>(range.first), static_cast<U>(range.last));
        value = static_cast<E>(raw);
    }
    template <class T>
    void One(const std::string& name, T& record, NestedRange) {
        Clamper inner(changed, name + ".");
        record.RangedFields(inner);
    }

    template <class T>
    void Into(const std::string& name, T& value, T low, T high) {
        Set(name, value, std::clamp(value, low, high));
    }
    template <class T>
    void Set(const std::string& name, T& value, T fixed) {
        if (fixed == value) return;
        value = fixed;
        if (std::find(changed.begin(), changed.end(), name) == changed.end()) changed.push_back(name);
    }

    std::vector<std::string>& changed;
    std::string prefix;
};

// Brings every value of `record` into its range; the names of the fields
// it changed, in field order.
template <detail::RangedRecord Record>
std::vector<std::string> ClampFields(Record& record) {
    std::vector<std::string> changed;
    Clamper clamper(changed, "");
    record.RangedFields(clamper);
    return changed;
}

std::vector<std::string> Clamp(PlayerData& record);

} // namespace PlayerDataRanges
