#pragma once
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

// Runs script in the PowerShell host found on PATH. output gets the host's
// standard output as UTF-8 with white space removed at both ends; standard
// error is read and dropped.
ExecResult execPowerShell(const std::string& script, std::string& output);

// arg quoted by the rules CommandLineToArgvW and the C runtime parse, so the
// child sees exactly arg.
std::wstring quoteArgument(std::wstring_view arg);
