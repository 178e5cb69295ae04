#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quelt {

// The first error of a compilation; ends it.
class CompileError : public std::runtime_error {
public:
    enum Code : std::int32_t { Grammar = 0, Lexical = 1 };

    CompileError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace quelt
