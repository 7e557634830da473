#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "game/common/utils/StringUtils.h"

namespace KestinCommon {

// "name = value" lines, one per property, joined by '\n' (none at the end):
//   PropertyStr("deviceModel", model).And("processorCount", count)
// Values take their text from StringUtils::ToText.
class PropertyStr {
public:
    template <class T>
    PropertyStr(std::string_view name, const T& value) : _content(Line(name, StringUtils::ToText(value))) {}

    // A new PropertyStr with one more line; this one is unchanged.
    template <class T>
    PropertyStr And(std::string_view name, const T& value) const {
        return PropertyStr(_content + "\n" + Line(name, StringUtils::ToText(value)));
    }

    const std::string& ToString() const { return _content; }
    operator std::string() const { return _content; }

    friend std::ostream& operator<<(std::ostream& out, const PropertyStr& properties) {
        return out << properties._content;
    }

private:
    explicit PropertyStr(std::string content) : _content(std::move(content)) {}
    static std::string Line(std::string_view name, const std::string& value);

    std::string _content;
};

} // namespace KestinCommon
