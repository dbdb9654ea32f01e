#include "fbwfctl/output/Json.h"

#include <windows.h>

#include <cmath>
#include <cwchar>

#include "fbwfctl/binding/AnsiText.h"

namespace fbwfctl {

Json JsonString(const std::wstring& text)
{
    return ToUtf8(text);
}

Json JsonStrings(const std::vector<std::wstring>& texts)
{
    Json array = Json::array();
    for (const std::wstring& text : texts)
        array.push_back(ToUtf8(text));
    return array;
}

Json JsonDecimal(double value)
{
    return std::round(value * 100) / 100;
}

std::wstring UtcTimeText()
{
    SYSTEMTIME time;
    GetSystemTime(&time);
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
             time.wSecond);
    return text;
}

std::wstring JsonText(const Json& document, JsonLayout layout)
{
    // Text from the system (a file name, a description) may hold a lone
    // surrogate, which has no UTF-8 form; it is shown replaced, not refused.
    const std::string text =
        document.dump(layout == JsonLayout::Indented ? 2 : -1, ' ', false, Json::error_handler_t::replace) + "\n";
    return FromUtf8(text.data(), text.size()).value_or(std::wstring());
}

} // namespace fbwfctl
