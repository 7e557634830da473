/*
 * Formats one property's line, which the header's constructor and And put together.
 */
#include "game/common/utils/PropertyStr.h"

namespace KestinCommon {

std::string PropertyStr::Line(std::string_view name, const std::string& value) {
    std::string line(name);
    line += " = ";
    line += value;
    return line;
}

} // namespace KestinCommon
