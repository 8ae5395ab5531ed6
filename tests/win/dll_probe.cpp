// Restricts the DLL search as both programs do first, then loads libraries by
// name as the system's own DLLs do later: none may come from beside it.
#include <windows.h>

#include <initializer_list>

#include "platform/dllsearch.h"

int main() {
    platform::restrictDllSearch();
    for (const wchar_t* name : {L"version.dll", L"uxtheme.dll", L"dwmapi.dll", L"propsys.dll"}) LoadLibraryW(name);
    return 0;
}
