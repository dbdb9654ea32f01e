#include "kx/orka/qn/QNErrorException.h"

#include "hostlink/HostFunctions.h"
#include "kx/orka/FormatText.h"

namespace kx::orka::qn {

TaskString QNErrorPrefix(std::int32_t code)
{
    char prefix[48];
    FormatInto(prefix, "Error Code: %d (%08x): ", static_cast<int>(code), static_cast<unsigned>(code));
    return TaskString(prefix);
}

QNErrorException::QNErrorException(std::int32_t code)
    : message(QNErrorPrefix(code) + GetQNErrorText(code)), code(code)
{
}

QNErrorException::QNErrorException(std::int32_t code, const char* context)
    : message(QNErrorPrefix(code) + TaskString(context)), code(code)
{
}

TaskString GetQNErrorText(std::int32_t code)
{
    // Releases whatever handle the runtime left in the variable, found or not.
    struct TextHandle {
        KxHostString handle = nullptr;
        ~TextHandle()
        {
            if (handle)
                hostlink::HxFreeHandle(handle);
        }
    } text;
    TaskString result("Unknown error code or error text unavailable.");
    if (hostlink::HxGetOneErrorCode(code, &text.handle) & 0xFF) {
        if (text.handle && *text.handle) {
            const KxHostStringBlock* block = *text.handle;
            result = TaskString(block->text, block->text + (block->count > 0 ? block->count : 0));
        } else {
            result = TaskString();
        }
    }
    return result;
}

} // namespace kx::orka::qn
