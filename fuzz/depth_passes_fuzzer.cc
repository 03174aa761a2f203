// The depth pass expansion on a fuzzed intermediate file. The first byte chooses -N (bit 0)
// and -J (bit 1); the machining information file has every section.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/stop.h"
#include "depth/depth_passes.h"
#include "fuzz_support.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_reader.h"
#include "platform/dos_text_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    if (size == 0) return 0;
    EmptyScratchFolder();
    WriteScratchFile("kopa.cfg", MachiningInfoForEveryPen());
    WriteScratchFile("kopa_tmp.$$$", AsText(data + 1, size - 1));

    kopa::platform::CapturingConsole console;
    auto info = std::make_unique<kopa::MachiningInfo>(console);
    info->rapidHeight = 10.0f;
    info->approachOffset = 2.0f;
    info->file = kopa::platform::DosTextReader::Open("kopa.cfg");
    const auto output = kopa::platform::DosTextWriter::Create("out.nc");
    if (!output || !info->file) Fail("cannot open the files of the run");
    kopa::NcSettings settings;
    settings.firstSequenceNumber = (data[0] & 1) != 0 ? 2 : 0;
    settings.numberForm =
        (data[0] & 2) != 0 ? kopa::NumberForm::DecimalPoint : kopa::NumberForm::Thousandths;
    kopa::NcWriter nc(*output, console, settings);
    kopa::PassExpansion expansion{nc, *info, console};
    try {
        kopa::ExpandDepthPasses(expansion);
    } catch (const kopa::RunStop& stop) {
        // Word overflow, reopening, pass count, sections, read positions, depths, line kind.
        static const int kStatuses[] = {3, 14, 16, 20, 22, 31, 99};
        bool known = false;
        for (int status : kStatuses) known = known || stop.status == status;
        if (!known) Fail("the expansion stopped with status " + std::to_string(stop.status));
    }
    return 0;
}
