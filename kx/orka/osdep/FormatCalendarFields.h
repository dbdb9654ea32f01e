#pragma once
#include <ctime>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Calendar fields as text by a wcsftime format. Each conversion (a percent
// sign, the optional # flag and a letter; "%%" is a percent sign) goes to
// wcsftime on its own, and the text between conversions is copied as it
// stands: the runtime formats in the C locale, which would mangle literal
// text outside ASCII and cut what follows it.
TaskWString FormatCalendarFields(const TaskWString& format, const std::tm& fields);

} // namespace kx::orka::osdep
