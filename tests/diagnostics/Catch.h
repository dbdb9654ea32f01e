#pragma once
// What a call threw, for checks of its class, code and location.
#include <doctest/doctest.h>

#include <optional>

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
