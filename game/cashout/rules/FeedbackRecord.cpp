#include "game/cashout/rules/FeedbackRecord.h"

#include <nlohmann/json.hpp>

#include "game/core/config/GameSettings.h"

std::string FeedbackRecord::ToJson(const std::string& email) {
    const GameSettings& settings = GameSettings::Current();
    nlohmann::ordered_json record;
    record["userId"] = settings.feedbackUserId;
    record["userName"] = "test";
    record["sex"] = 0;
    record["mobile"] = settings.feedbackMobile;
    record["email"] = email;
    record["content"] = "反馈内容";
    record["type"] = 0;
    record["area"] = "美国";
    record["subject"] = "subject";
    record["appId"] = settings.appId;
    // Non-ASCII stays as itself; bytes that are not UTF-8 become U+FFFD
    // rather than throwing out of a confirmation.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
