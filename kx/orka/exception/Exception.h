#pragma once
// Root of the library's exception tree. Every failure carries a fixed status
// code (what an export returns) and a description (what it writes back), and
// may be stamped with the source location of its throw site.
#include <cstdint>
#include <exception>

namespace kx::orka::exception {

class Exception : public std::exception {
public:
    Exception() noexcept = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override = default;

    const char* what() const noexcept override { return "unspecified exception"; }
    virtual std::int32_t GetErrorCode() const noexcept { return -1; }

    std::uint32_t GetLine() const noexcept { return line; }
    const char* GetFile() const noexcept { return file; }

private:
    template <class E>
    friend E WithLocation(const E& thrown, const char* file, std::uint32_t line);

    std::uint32_t line = 0;
    const char* file = nullptr; // static text, or null when never stamped
};

// A copy of `thrown` that records where it was thrown; throw the result.
template <class E>
E WithLocation(const E& thrown, const char* file, std::uint32_t line)
{
    E stamped(thrown);
    stamped.line = line;
    stamped.file = file;
    return stamped;
}

// Status code of any caught standard exception.
std::int32_t GetErrorCodeOf(const std::exception& caught) noexcept;

} // namespace kx::orka::exception

// A failure whose text and code are constants of its class.
#define KX_FIXED_EXCEPTION(Name, Base, Code, Text)                                                                     \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        const char* what() const noexcept override { return Text; }                                                    \
        std::int32_t GetErrorCode() const noexcept override { return std::int32_t(Code); }                             \
    }
