/*
 * Builds the message by converting the wide name to ANSI text behind a fixed prefix.
 */
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/WideToAnsi.h"

namespace kx::orka::exception {

AccessDenied::AccessDenied(const TaskWString& name)
    : message(TaskString("Access denied: ") + osdep::WideToAnsi(name, ""))
{
}

} // namespace kx::orka::exception
