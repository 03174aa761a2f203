#include "support/run_fixture.h"

#include <fstream>
#include <sstream>

namespace kopa::testing {

namespace {

std::string ReadAsUnixText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    std::string text;
    const std::string bytes = content.str();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

}  // namespace

RunFixture::RunFixture() : run_(console_) {
    run_.files.output = platform::DosTextWriter::Create(host_.Folder() + "/out.nc");
    run_.files.intermediate = platform::DosTextWriter::Create(host_.Folder() + "/kopa_tmp.$$$");
}

std::string RunFixture::OutputText() {
    run_.files.output->Close();
    return ReadAsUnixText(host_.Folder() + "/out.nc");
}

std::string RunFixture::IntermediateText() {
    run_.files.intermediate->Close();
    return ReadAsUnixText(host_.Folder() + "/kopa_tmp.$$$");
}

void RunFixture::UseMachiningInfo(const std::string& text) {
    host_.WriteHostText("kopa.cfg", text);
    run_.info.file = platform::DosTextReader::Open(host_.Folder() + "/kopa.cfg");
}

}  // namespace kopa::testing
