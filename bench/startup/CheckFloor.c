/* The floor of starting "fbwfctl check": a program that loads what check
   needs before its first call, the host runtime and kxfbwfapi.dll (which
   loads the write filter's library with itself), from its own folder, and
   exits. */
#include <windows.h>

#include <wchar.h>

static int Load(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\')
        --length;
    path[length] = L'\0';
    if (length + wcslen(name) >= MAX_PATH)
        return 0;
    wcscat(path, name);
    return LoadLibraryW(path) != NULL;
}

int main(void)
{
    return Load(L"vara.dll") && Load(L"kxfbwfapi.dll") ? 0 : 1;
}
