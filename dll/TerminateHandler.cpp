// No exception leaves the library, so the C++ runtime's verbose terminate
// handler, with its name demangler and printf machinery, would only add
// weight to the DLL. Should terminate ever run, it aborts quietly.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
