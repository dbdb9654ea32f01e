/*
 * Builds the messages of host runtime failures: a prefix showing the code in decimal and hex, then
 * the runtime's own text for it or the caller's context.
 */
#include "kx/orka/qn/QNErrorException.h"

#include "hostlink/HostFunctions.h"
#include "kx/orka/FormatText.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace kx::orka::qn {

namespace {

// A text handle that the runtime made for its caller.
struct HostTextTraits : osdep::NullIsInvalid<KxHostString> {
    static void Close(Handle text) noexcept { hostlink::HxFreeHandle(text); }
};

} // namespace

TaskString QNErrorPrefix(std::int32_t code)
{
    char prefix[48];
    // Code -1 gives "Error Code: -1 (ffffffff): ". The longest, for INT_MIN, takes 37 bytes with
    // its NUL.
    FormatInto(prefix, "Error Code: %d (%08x): ", static_cast<int>(code), static_cast<unsigned>(code));
    return TaskString(prefix);
}

QNErrorException::QNErrorException(std::int32_t code) : message(QNErrorPrefix(code) + GetQNErrorText(code)), code(code)
{
}

QNErrorException::QNErrorException(std::int32_t code, const char* context)
    : message(QNErrorPrefix(code) + TaskString(context)), code(code)
{
}

TaskString GetQNErrorText(std::int32_t code)
{
    // Whatever handle the runtime leaves in the variable is released, found
    // or not.
    osdep::UniqueHandle<HostTextTraits> text;
    TaskString result("Unknown error code or error text unavailable.");
    // Only a nonzero low byte of the result uses the runtime's answer. A block gives its count of
    // characters, a negative count reads as none, and no block gives empty.
    if (hostlink::HxGetOneErrorCode(code, text.Receive()) & 0xFF) {
        if (text && *text.Get()) {
            const KxHostStringBlock* block = *text.Get();
            result = TaskString(block->text, block->text + (block->count > 0 ? block->count : 0));
        } else {
            result = TaskString();
        }
    }
    return result;
}

} // namespace kx::orka::qn
