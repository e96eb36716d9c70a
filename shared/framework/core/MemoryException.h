#pragma once

// The framework's out-of-memory exception. It is a std::bad_alloc, so code
// that handles allocation failure handles it too.
#include <new>

class CMemoryException : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "out of memory"; }
};

[[noreturn]] inline void AfxThrowMemoryException()
{
    throw CMemoryException();
}
