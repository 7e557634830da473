#pragma once
#include <string>

#include "game/common/runtime/SingleModel.h"

// Where a confirmed redemption's feedback record goes: to the feedback
// service at "<feedbackBaseUrl>/api/feedback".
class FeedbackOutbox : public SingleModel<FeedbackOutbox> {
public:
    // Hands one record over for sending. Never throws; the player sees
    // nothing of the outcome.
    void Send(const std::string& recordJson);
};
