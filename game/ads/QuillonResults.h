/*
 * Carries the outcome of the plug-in's initialisation: success without data, or failure with code
 * and message.
 */
#pragma once
#include <string>

namespace QuillonNS {

class InitSuccessResult {};

class InitFailedResult {
public:
    InitFailedResult() = default;
    InitFailedResult(int errorCode, std::string errorMessage) : code(errorCode), message(std::move(errorMessage)) {}

    int code = 0;
    std::string message;
};

} // namespace QuillonNS
