#pragma once
#include <stdexcept>
#include <string>
#include <utility>

// The failure kinds the model keeps up to the callers that test them. They mirror the
// platform error kinds the original code relied on (argument, not found, time-out ...).
namespace Quillbeck::Framework::Utils {

// what() is the message alone; the offending argument's name is kept apart for callers
// and logs that want it.
struct ArgumentException : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message), _paramName(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return _paramName; }

private:
    std::string _paramName;
};
struct ArgumentNullException : ArgumentException {
    using ArgumentException::ArgumentException;
};
struct ArgumentOutOfRangeException : ArgumentException {
    using ArgumentException::ArgumentException;
};
struct InvalidOperationException : std::logic_error {
    using std::logic_error::logic_error;
};
struct NotSupportedException : std::logic_error {
    using std::logic_error::logic_error;
};
struct IOException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct FileNotFoundException : IOException {
    using IOException::IOException;
};
struct UnauthorizedAccessException : IOException {
    using IOException::IOException;
};
struct FormatException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct TimeoutException : std::runtime_error {
    TimeoutException() : std::runtime_error("The operation has timed out.") {}
    using std::runtime_error::runtime_error;
};
struct OperationCanceledException : std::runtime_error {
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
    using std::runtime_error::runtime_error;
};

} // namespace Quillbeck::Framework::Utils
