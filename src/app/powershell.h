#pragma once
#include <windows.h>

#include <string>
#include <string_view>

enum class ExecResult {
    Ok,
    // The host ran and ended with a non-zero exit status.
    Failed,
    // The host could not be found or started, or a file of its name in the
    // current folder would shadow the one on PATH.
    NotStarted,
};

// Runs script in the PowerShell host found on PATH, without a console
// window. output gets the host's standard output as UTF-8 with white space
// removed at both ends; standard error is read and dropped. With an owner,
// the host may bring its dialog to the front, and the owner waits for it as
// for a modal dialog: disabled, painted, its thread dispatching messages.
ExecResult execPowerShell(const std::string& script, std::string& output, HWND owner = nullptr);

// arg quoted by the rules CommandLineToArgvW and the C runtime parse, so the
// child sees exactly arg.
std::wstring quoteArgument(std::wstring_view arg);
