#pragma once
#include <any>
#include <vector>

// A part of the player state with rules of its own. Init gets the player
// record (PlayerData*) and the module's section of the configuration (a
// pointer to it); the module keeps both and may fill missing parts of the
// record.
class IModule {
public:
    virtual ~IModule() = default;
    virtual void Init(const std::vector<std::any>& p) = 0;
};
