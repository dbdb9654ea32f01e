#pragma once
// Text broken into lines that fit an 80-column console.
#include <string>

namespace fbwfctl {

constexpr std::size_t kConsoleWidth = 79;

// Breaks each paragraph (the text between line breaks) at blanks so that no
// line is wider than `width`; a word longer than that keeps a line of its own.
// Every line, the last included, ends with a line break.
std::wstring Wrapped(const std::wstring& text, std::size_t width = kConsoleWidth);

} // namespace fbwfctl
