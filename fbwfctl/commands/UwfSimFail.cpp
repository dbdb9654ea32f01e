/*
 * Plans a failure of one WMI method of UWF in the simulator and reports it. HresultArgument
 * accepts the code in hex with a 0x prefix or in decimal, and refuses zero, anything above 32 bits
 * and any value below 0x80000000. RunSimFailUwf reads the method name and the code from the first
 * two arguments and the count from --times. It hands all three to the simulator's FailCalls, turns
 * a refusal into a usage error that shows the Class.Method form, and reports how many calls will
 * return the code.
 */
#include "fbwfctl/commands/UwfSimFail.h"

#include <windows.h>

#include <cwchar>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// The result is always 0x plus eight uppercase hex digits: ten characters and the terminator,
// which fill the 11-character buffer exactly.
std::wstring Hex(std::uint32_t code)
{
    wchar_t text[11];
    std::swprintf(text, 11, L"0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// An HRESULT, as people write it (0x80041016) or in decimal; 0 is none.
std::uint32_t HresultArgument(const CommandContext& context, const std::wstring& text)
{
    // A bare "0x" has size 2, so it is read as decimal and then fails the digit check.
    const bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
    const std::wstring digits = hex ? text.substr(2) : text;
    const wchar_t* allowed = hex ? L"0123456789abcdefABCDEF" : L"0123456789";
    // Eight hex or ten decimal digits keep wcstoull from overflowing, but ten decimal digits can
    // still pass 32 bits (9999999999), which the check below refuses.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u) || digits.find_first_not_of(allowed) != std::wstring::npos)
        ThrowUsage(context, L"CODE must be an HRESULT such as 0x80041016, not \"" + Printable(text) + L"\".");
    const unsigned long long code = std::wcstoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (code == 0 || code > 0xFFFFFFFFull)
        ThrowUsage(context, L"CODE must be an HRESULT other than 0, such as 0x80041016.");
    // A ReturnValue without the severity bit reports no failure; such a
    // number is most often FBWF's habit, a Windows error code.
    if (code < 0x80000000ull) {
        const auto value = static_cast<std::uint32_t>(code);
        // A value up to 0xFFFF may be a Windows error code, so the message adds its HRESULT form:
        // 5 is shown as 0x80070005.
        const std::wstring asWindowsError =
            value <= 0xFFFF ? L": Windows error " + std::to_wstring(value) + L" is " +
                                  Hex(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(value))) + L" as an HRESULT"
                            : L"";
        ThrowUsage(context, L"CODE must be an HRESULT that reports a failure, 0x80000000 or above, not " + Hex(value) +
                                asWindowsError + L".");
    }
    return static_cast<std::uint32_t>(code);
}

} // namespace

void RunSimFailUwf(CommandContext& context)
{
    const std::wstring& method = context.arguments[0];
    const std::uint32_t code = HresultArgument(context, context.arguments[1]);
    // --times defaults to 1, and 0 is accepted; with 0 the message says the calls are answered as
    // usual again.
    const std::uint32_t times = NumberOption(context, L"--times", 1, 0, 0xFFFFFFFFu);
    if (!context.simulator->FailCalls(method, code, times))
        ThrowUsage(context, L"FUNCTION must name a method of UWF's WMI classes as Class.Method, such as "
                            L"UWF_Volume.Protect, not \"" +
                                Printable(method) + L"\".");
    if (times == 0) {
        ReportDone(context, L"The calls of " + method + L" are answered as usual again.");
        return;
    }
    // With times 3 and code 0x80041016 this reads "The next 3 calls of UWF_Volume.Protect return
    // 0x80041016 as the method's ReturnValue."
    ReportDone(context, L"The next " + (times == 1 ? std::wstring(L"call") : GroupedNumber(times) + L" calls") +
                            L" of " + method + (times == 1 ? L" returns " : L" return ") + Hex(code) +
                            L" as the method's ReturnValue.");
}

} // namespace fbwfctl
