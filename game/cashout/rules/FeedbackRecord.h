#pragma once
#include <string>

// The record a confirmed redemption sends to the feedback service: the
// player's address and the studio's fixed fields, compact JSON in a fixed
// key order.
namespace FeedbackRecord {

// Written with the JSON library, so any address comes out as valid JSON;
// for the addresses the e-mail check accepts, the bytes are those of the
// record written by hand.
std::string ToJson(const std::string& email);

} // namespace FeedbackRecord
