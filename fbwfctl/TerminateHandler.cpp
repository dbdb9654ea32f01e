// What the tool does when an exception finds no handler, which the
// dispatcher's catch list should make impossible. The C++ runtime's default
// names the exception's type, and to do so links its whole demangler: some
// 60 KB of a tool for small embedded images, for a message that only a bug
// can bring. Defined in the program itself, this one takes its place.
#include <windows.h>

#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    static const char message[] = "fbwfctl: internal error: an exception found no handler.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    std::abort();
}

} // namespace __gnu_cxx
