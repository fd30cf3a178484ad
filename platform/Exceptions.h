#pragma once
// Base error classes shared by every library: an exception is a message text.
#include <stdexcept>
#include <string>

namespace vt {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

// A text that is not a valid number: "'abc' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A list position that does not exist.
class EListError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vt
