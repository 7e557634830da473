#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/json/EnumNames.h"

namespace KestinCommon {

// Small general helpers: digests, blank tests, float tolerance, enum loops,
// duplicates and tails of lists. Byte arrays are std::vector<std::uint8_t>.
class CommonUtils {
public:
    static constexpr float ToleranceFloat = 0.001f;

    // MD5 of the file's content, 32 lower-case hex digits; empty when there
    // is no such file. std::runtime_error when it exists but cannot be read.
    static std::string ComputeHash(const std::string& filePath);
    static std::string ComputeHash(const char* filePath) { return ComputeHash(std::string(filePath ? filePath : "")); }
    // MD5 of the bytes, the same form.
    static std::string ComputeHash(std::span<const std::uint8_t> b);

    // A null pointer stands for a missing text.
    static bool IsNullOrEmpty(const char* str) { return !str || !*str; }
    static bool IsNullOrEmpty(std::string_view str) { return str.empty(); }
    // Null, empty, or nothing but spaces and carriage returns (a tab or a
    // line feed is not blank here).
    static bool IsNullOrAllSpace(const char* str) { return !str || IsNullOrAllSpace(std::string_view(str)); }
    static bool IsNullOrAllSpace(std::string_view str);

    static bool IsNearZero(float f, float tolerance = ToleranceFloat);
    static bool IsNear(float f1, float f2, float tolerance = ToleranceFloat);
    // t to the nearest multiple of step (halves to the even multiple); t
    // itself for a step of 0.
    static float RoundStep(float t, float step);

    // Clears `action` before calling it, so it runs at most once even when
    // it sets itself again or is reached again from inside.
    template <class... Args, class... Given>
    static void SafeInvokeOneshot(std::function<void(Args...)>& action, Given&&... args) {
        if (!action) return;
        std::function<void(Args...)> once = std::move(action);
        action = nullptr;
        once(std::forward<Given>(args)...);
    }

    template <class F>
    static void Loop(F&& action, int count) {
        for (int i = 0; i < count; ++i) action();
    }

    // Every named value of E (engine::EnumNames), in the order listed; an
    // alias of a value already seen is skipped.
    template <engine::NamedEnum E, class F>
    requires std::is_invocable_v<F&, E>
    static void LoopEnum(F&& action) {
        for (E value : EnumValues<E>()) action(value);
    }
    // action(value, index, count).
    template <engine::NamedEnum E, class F>
    requires std::is_invocable_v<F&, E, int, int>
    static void LoopEnum(F&& action) {
        const std::vector<E> values = EnumValues<E>();
        const int count = static_cast<int>(values.size());
        for (int i = 0; i < count; ++i) action(values[static_cast<std::size_t>(i)], i, count);
    }

    // Every value of TKey mapped to a default-made TValue of its own.
    template <engine::NamedEnum TKey, class TValue>
    static std::map<TKey, TValue> InitEnumDictionary() {
        std::map<TKey, TValue> result;
        for (TKey key : EnumValues<TKey>()) result.emplace(key, TValue{});
        return result;
    }

    // Every element whose value occurs more than once, all its occurrences,
    // grouped by value in the order each value first appears:
    // [1, 2, 1, 3, 2, 1] gives [1, 1, 1, 2, 2].
    template <class T>
    static std::vector<T> GetDuplicatedItems(const std::vector<T>& list) {
        return GetDuplicatedItems(list, [](const T& item) -> const T& { return item; });
    }
    // The same with equality of selector(element).
    template <class T, class Selector>
    static std::vector<T> GetDuplicatedItems(const std::vector<T>& list, Selector&& selector) {
        // Group of each element, by first appearance of its key.
        std::vector<std::size_t> groupOf(list.size());
        std::vector<std::size_t> firstOfGroup;
        std::vector<std::size_t> sizeOfGroup;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto&& key = selector(list[i]);
            std::size_t g = 0;
            while (g < firstOfGroup.size() && !(selector(list[firstOfGroup[g]]) == key)) ++g;
            if (g == firstOfGroup.size()) {
                firstOfGroup.push_back(i);
                sizeOfGroup.push_back(0);
            }
            groupOf[i] = g;
            ++sizeOfGroup[g];
        }
        std::vector<T> result;
        for (std::size_t g = 0; g < firstOfGroup.size(); ++g) {
            if (sizeOfGroup[g] < 2) continue;
            for (std::size_t i = firstOfGroup[g]; i < list.size(); ++i)
                if (groupOf[i] == g) result.push_back(list[i]);
        }
        return result;
    }

    // The last `count` elements (all when there are fewer, none for count 0
    // or below): in source order, or last first without keepOrder.
    template <class T>
    static std::vector<T> TakeLast(const std::vector<T>& source, int count, bool keepOrder = true) {
        const std::size_t take = count <= 0 ? 0 : std::min(source.size(), static_cast<std::size_t>(count));
        std::vector<T> result(source.end() - static_cast<std::ptrdiff_t>(take), source.end());
        if (!keepOrder) std::reverse(result.begin(), result.end());
        return result;
    }

    // The bytes as UTF-8 text; each malformed sequence becomes U+FFFD.
    static std::string ToText(std::span<const std::uint8_t> data);

    // index / (count - 1): where `index` sits from the first element (0) to
    // the last (1). 0 when the collection has one element or none.
    template <class Collection>
    static float PercentByIndex(const Collection& collection, int index) {
        const auto count = static_cast<long long>(std::size(collection));
        if (count <= 1) return 0.0f;
        return static_cast<float>(index) / static_cast<float>(count - 1);
    }

private:
    template <engine::NamedEnum E>
    static std::vector<E> EnumValues() {
        std::vector<E> values;
        for (const auto& entry : engine::EnumNames<E>::entries)
            if (std::find(values.begin(), values.end(), entry.second) == values.end()) values.push_back(entry.second);
        return values;
    }
};

} // namespace KestinCommon
