/* A DLL that only tells it was loaded: it appends its own path (UTF-16) to the
   file named by PLANTED_MARKER. Copied beside the programs under the names of
   the libraries they load, it shows whether any was taken from there. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t name[MAX_PATH], marker[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, name, MAX_PATH);
    if (!GetEnvironmentVariableW(L"PLANTED_MARKER", marker, MAX_PATH)) return TRUE;
    HANDLE f = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return TRUE;
    DWORD wrote;
    WriteFile(f, name, n * sizeof(wchar_t), &wrote, NULL);
    WriteFile(f, L"\r\n", 2 * sizeof(wchar_t), &wrote, NULL);
    CloseHandle(f);
    return TRUE;
}
