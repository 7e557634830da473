#pragma once
#include <string>

namespace QuillonNS {

// The last client events, kept for a client listener that registers late.
class ClientData {
public:
    bool stuffTurn = false;
    std::string inviteCode;
    bool needCallStuffTurn = false;
    bool needCallInviteCode = false;
};

} // namespace QuillonNS
