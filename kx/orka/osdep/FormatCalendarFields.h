#pragma once
#include <ctime>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Calendar fields as text by a wcsftime format. Each conversion (%c, or %#c
// with the flag) is rendered by wcsftime on its own and the text between
// conversions is copied as it stands: the runtime formats in the C locale,
// which would mangle literal text outside ASCII and cut the rest. "%%" is a
// percent sign; a conversion the runtime does not know renders nothing.
TaskWString FormatCalendarFields(const TaskWString& format, const std::tm& fields);

} // namespace kx::orka::osdep
