#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace zavrel {

// What the script runner needs to know of the game. The game run fills it in;
// tests give a small fake. A hook that cannot answer throws
// std::runtime_error, whose text becomes the failure of that line.
class ScriptHooks {
public:
    virtual ~ScriptHooks() = default;

    // The object plug-in messages are delivered to.
    virtual std::string PluginReceiver() const = 0;
    // Whether the advertising plug-in has an ad to show.
    virtual void SetAdFill(bool ready) = 0;

    // The three parts of a dump.
    virtual nlohmann::ordered_json PlayerRecord() = 0;
    virtual nlohmann::ordered_json OpenWindows() = 0;
    virtual nlohmann::ordered_json Panels() = 0;
};

} // namespace zavrel
