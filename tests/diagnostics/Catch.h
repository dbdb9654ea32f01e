#pragma once
// What a call threw, for checks of its class, code and location; wide texts
// readable in failure messages.
#include <doctest/doctest.h>

#include <optional>
#include <string>

template <class E, class F>
std::optional<E> CaughtFrom(F&& call)
{
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// ASCII stays, anything else shows as its code.
inline std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (const wchar_t c : text)
        narrow += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(unsigned(c));
    return narrow;
}

namespace doctest {
template <>
struct StringMaker<std::wstring> {
    static String convert(const std::wstring& text) { return ("L\"" + Narrow(text) + "\"").c_str(); }
};
} // namespace doctest
