#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/windows_names.h"

namespace kopa::platform {

// Names are in the code page of the file functions (ANSI, Shift-JIS on a Japanese Windows), as
// fopen reads them. std::filesystem converts narrow names its own way and would look at
// another file for every name that is not plain ASCII, so the checks use the Win32 calls.
std::optional<std::wstring> WideName(const std::string& name) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int length =
        MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
    return wide;
}

namespace {

// The full path name as Windows resolves it: drive and current folder put in front, "." and
// ".." folded, and trailing dots and blanks dropped ("jwc_temp.txt." opens jwc_temp.txt).
std::optional<std::wstring> FullPathName(const std::wstring& name) {
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetFullPathNameW(name.c_str(), size, buffer.data(), nullptr);
    if (length == 0 || length >= size) return std::nullopt;
    return std::wstring(buffer.data(), length);
}

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity&) const = default;
};

// Catches what the names alone do not: short 8.3 names and links.
std::optional<FileIdentity> IdentityOfExistingFile(const std::wstring& name) {
    HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

}  // namespace

bool SameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return false;
    const std::optional<std::wstring> firstWide = WideName(first);
    const std::optional<std::wstring> secondWide = WideName(second);
    if (!firstWide || !secondWide) return false;
    const std::optional<FileIdentity> firstFile = IdentityOfExistingFile(*firstWide);
    if (firstFile && firstFile == IdentityOfExistingFile(*secondWide)) return true;
    const std::optional<std::wstring> firstFull = FullPathName(*firstWide);
    const std::optional<std::wstring> secondFull = FullPathName(*secondWide);
    if (!firstFull || !secondFull) return false;
    // Ordinal, ignoring case as the file system does (also for full-width letters).
    return CompareStringOrdinal(firstFull->c_str(), static_cast<int>(firstFull->size()),
                                secondFull->c_str(), static_cast<int>(secondFull->size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace kopa::platform
