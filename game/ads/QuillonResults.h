#pragma once
#include <string>

namespace QuillonNS {

class InitSuccessResult {};

class InitFailedResult {
public:
    InitFailedResult() = default;
    InitFailedResult(int code, std::string message) : code(code), message(std::move(message)) {}

    int code = 0;
    std::string message;
};

} // namespace QuillonNS
