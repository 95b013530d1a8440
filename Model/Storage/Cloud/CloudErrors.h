#pragma once
#include <stdexcept>
#include <string>

namespace Quillbeck::Vellix::Model::Storage {

// A request to a cloud service that did not give a usable answer: no network, an error
// status, a body without the expected members. Status is the HTTP status, 0 without one.
struct CloudRequestException : std::runtime_error
{
    explicit CloudRequestException(const std::string& message, int status = 0)
        : std::runtime_error(message), Status(status)
    {
    }
    int Status;
};

// The connector holds no credential, or the service refused it: the user signs in again.
struct SignedOutException : CloudRequestException
{
    explicit SignedOutException(const std::string& message = "Not signed in to this cloud drive.")
        : CloudRequestException(message, 401)
    {
    }
};

} // namespace Quillbeck::Vellix::Model::Storage
