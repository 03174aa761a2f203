#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/staged_output.h"
#include "platform/staged_output_steps.h"
#include "platform/windows_names.h"

namespace kopa::platform {

namespace {

enum class OutputKind { Missing, Replaceable, CopiedInto, Device, Unwritable };

// A plain file with one name can be replaced by a new one; one with further names, or a link,
// is written into, so that every name keeps leading to it.
OutputKind KindOfOutput(const std::string& narrowName) {
    // A colon after the drive names a stream of a file, written as before.
    if (narrowName.find(':', 2) != std::string::npos) return OutputKind::Device;
    const std::optional<std::wstring> name = WideName(narrowName);
    if (!name) return OutputKind::Device;
    HANDLE file = CreateFileW(
        name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OutputKind::Missing
                                                                              : OutputKind::Device;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A device such as NUL or COM1 opens too, as a file of another type.
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!onDisk) return OutputKind::Device;
    if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OutputKind::Unwritable;
    }
    // Shared as fopen shares it: a file another program holds open that way fails here too.
    HANDLE probe = CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return OutputKind::Unwritable;
    CloseHandle(probe);
    const bool link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return link || information.nNumberOfLinks != 1 ? OutputKind::CopiedInto
                                                   : OutputKind::Replaceable;
}

}  // namespace

namespace staging {

std::FILE* CreateNewFile(const std::string& narrowName, bool removeLeftover) {
    const std::optional<std::wstring> name = WideName(narrowName);
    if (!name) return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE file = CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (GetFileType(file) != FILE_TYPE_DISK) {
                CloseHandle(file);
                return nullptr;
            }
            const int descriptor =
                _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
            if (descriptor < 0) {
                CloseHandle(file);
                DeleteFileW(name->c_str());
                return nullptr;
            }
            std::FILE* stream = _fdopen(descriptor, "wb");
            if (stream == nullptr) {
                _close(descriptor);
                DeleteFileW(name->c_str());
            }
            return stream;
        }
        if (!removeLeftover || GetLastError() != ERROR_FILE_EXISTS ||
            DeleteFileW(name->c_str()) == 0) {
            return nullptr;
        }
    }
    return nullptr;
}

bool FreeNameTaken() { return GetLastError() == ERROR_FILE_EXISTS; }

// In the code page of the file functions, as every other name here.
std::FILE* CreateInTemporaryFolder(std::string& temporaryName) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return nullptr;
    char file[MAX_PATH];
    if (GetTempFileNameA(folder, "kop", 0, file) == 0) return nullptr;
    std::FILE* stream = std::fopen(file, "wb");
    if (stream == nullptr) {
        DeleteFileA(file);
        return nullptr;
    }
    temporaryName = file;
    return stream;
}

// The read-only attribute is all of the permission bits there: a file that has it cannot be
// replaced, since it cannot be opened for writing.
bool RenameOverOutput(const std::string& temporaryName, const std::string& name, bool) {
    const std::optional<std::wstring> wideName = WideName(name);
    const std::optional<std::wstring> wideTemporaryName = WideName(temporaryName);
    return wideName && wideTemporaryName &&
           MoveFileExW(wideTemporaryName->c_str(), wideName->c_str(), MOVEFILE_REPLACE_EXISTING) !=
               0;
}

void CloseHeldOutput(int descriptor) { _close(descriptor); }

}  // namespace staging

std::string StagedOutput::UnfinishedName(const std::string& name) {
    return name + kUnfinishedSuffix;
}

std::unique_ptr<StagedOutput> StagedOutput::Create(const std::string& name) {
    // An empty name opens no file, though a temporary name made from it would.
    if (name.empty()) return nullptr;
    std::unique_ptr<StagedOutput> output(new StagedOutput());
    output->name_ = name;
    std::FILE* file = nullptr;
    switch (KindOfOutput(name)) {
        case OutputKind::Unwritable:
            return nullptr;
        case OutputKind::Device:
            output->writer_ = DosTextWriter::Create(name);
            return output->writer_ ? std::move(output) : nullptr;
        case OutputKind::Missing:
            file = staging::CreateBesideOutput(name, output->temporaryName_);
            output->besideOutput_ = true;
            break;
        case OutputKind::Replaceable:
            output->outputExists_ = true;
            file = staging::CreateBesideOutput(name, output->temporaryName_);
            output->besideOutput_ = file != nullptr;
            if (file == nullptr) file = staging::CreateInTemporaryFolder(output->temporaryName_);
            break;
        case OutputKind::CopiedInto:
            output->outputExists_ = true;
            file = staging::CreateInTemporaryFolder(output->temporaryName_);
            break;
    }
    if (file == nullptr) return nullptr;
    output->writer_.reset(new DosTextWriter(file));
    return output;
}

bool StagedOutput::CopyIntoOutput() {
    std::FILE* source = std::fopen(temporaryName_.c_str(), "rb");
    if (source == nullptr) return false;
    std::FILE* destination = std::fopen(name_.c_str(), "wb");
    bool good = destination != nullptr;
    std::vector<char> buffer(DosTextWriter::kBufferBytes);
    while (good) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
        if (got == 0) {
            good = !std::ferror(source);
            break;
        }
        good = std::fwrite(buffer.data(), 1, got, destination) == got;
    }
    std::fclose(source);
    if (destination != nullptr && std::fclose(destination) != 0) good = false;
    return good;
}

}  // namespace kopa::platform
