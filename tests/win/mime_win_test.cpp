#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/mime.h"
#include "platform/mimeregistry.h"

namespace {

// Extensions this test adds to the class root and removes again. The lookup
// builds its table once per process, at its first use; an environment set up
// before every test makes sure the entries are there by then.
const wchar_t* const testKeys[] = {L".qvtest-app", L".qvtest-text", L".qvtest-bad", L".qvtest-dword", L".qvtest-none"};

bool setValue(const wchar_t* ext, DWORD type, const void* data, DWORD bytes) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, ext, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        !data || RegSetValueExW(key, L"Content Type", 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool setString(const wchar_t* ext, const std::wstring& value) {
    return setValue(ext, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

struct RegistryEntries : ::testing::Environment {
    static inline bool Written = false;
    void SetUp() override {
        const DWORD number = 7;
        // Writing the class root needs the rights of an administrator, which
        // Wine grants; elsewhere the registry tests are skipped.
        Written = setString(L".qvtest-app", L"application/x-quorvath") && setString(L".qvtest-text", L"text/plain") &&
                  setString(L".qvtest-bad", L"not a media type") &&
                  setValue(L".qvtest-dword", REG_DWORD, &number, sizeof number) &&
                  setValue(L".qvtest-none", REG_SZ, nullptr, 0);
    }
    void TearDown() override {
        for (const wchar_t* k : testKeys) RegDeleteKeyW(HKEY_CLASSES_ROOT, k);
    }
};

const auto* const registryEntries = ::testing::AddGlobalTestEnvironment(new RegistryEntries);

}  // namespace

TEST(WinMimeRegistry, ContentTypesOfExtensionKeysAreRead) {
    if (!RegistryEntries::Written) GTEST_SKIP() << "the class root cannot be written here";
    const auto types = platform::systemContentTypes();
    const auto find = [&](const std::string& ext) {
        const auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == ext; });
        return it == types.end() ? std::string("<absent>") : it->second;
    };
    EXPECT_EQ(find(".qvtest-app"), "application/x-quorvath");
    EXPECT_EQ(find(".qvtest-text"), "text/plain");
    EXPECT_EQ(find(".qvtest-dword"), "<absent>");  // not a string
    EXPECT_EQ(find(".qvtest-none"), "<absent>");   // no value at all
    for (const auto& [ext, type] : types) EXPECT_TRUE(ext.size() >= 2 && ext[0] == '.') << ext;
}

TEST(WinMimeRegistry, LookupIsExtendedByTheRegistryUnderItsRules) {
    if (!RegistryEntries::Written) GTEST_SKIP() << "the class root cannot be written here";
    EXPECT_EQ(mimeLookup(".qvtest-app"), "application/x-quorvath");
    EXPECT_EQ(mimeLookup(".qvtest-text"), "text/plain; charset=utf-8");
    EXPECT_EQ(mimeLookup(".qvtest-bad"), "");
    EXPECT_EQ(mimeLookup(".qvtest-dword"), "");
    // A built-in entry still answers, from the registry or the table.
    EXPECT_EQ(mimeLookup(".png"), "image/png");
    EXPECT_EQ(mimeLookup(".no-such-ext"), "");
}
