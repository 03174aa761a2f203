#include "platform/staged_output.h"

#include "platform/file_names.h"
#include "platform/staged_output_steps.h"

namespace kopa::platform {

namespace staging {

namespace {

// Names tried beside the output after the first one, where a leftover cannot be removed.
constexpr int kOtherUnfinishedNames = 99;

std::string OtherUnfinishedName(const std::string& target, int number) {
    return target + StagedOutput::kUnfinishedSuffix + std::to_string(number);
}

}  // namespace

std::FILE* CreateBesideOutput(const std::string& target, std::string& temporaryName) {
    const std::string first = target + StagedOutput::kUnfinishedSuffix;
    if (std::FILE* file = CreateNewFile(first, true)) {
        temporaryName = first;
        return file;
    }
    for (int number = 1; number <= kOtherUnfinishedNames && FreeNameTaken(); ++number) {
        const std::string other = OtherUnfinishedName(target, number);
        if (std::FILE* file = CreateNewFile(other, false)) {
            temporaryName = other;
            return file;
        }
    }
    return nullptr;
}

}  // namespace staging

StagedOutput::~StagedOutput() {
    if (writer_) writer_->Close();
    if (!temporaryName_.empty()) RemoveFile(temporaryName_);
    if (heldOutput_ >= 0) staging::CloseHeldOutput(heldOutput_);
}

bool StagedOutput::Commit() {
    if (!writer_->Close()) return false;
    if (temporaryName_.empty()) return true;  // a device
    if (besideOutput_) {
        if (staging::RenameOverOutput(temporaryName_, name_, outputExists_)) {
            temporaryName_.clear();
            return true;
        }
        // Refused, as in a folder with the sticky bit for another user's file: copied into it.
        if (!outputExists_) return false;
    }
    return CopyIntoOutput();
}

}  // namespace kopa::platform
