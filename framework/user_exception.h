#pragma once

#include <exception>

// The framework's data-free exception. An operation that fails records what went wrong where
// the caller can ask for it (the instrument keeps a status code) and throws this.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "operation failed"; }
};
