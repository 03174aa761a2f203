// Everything one run works on, handed to the operations by reference.
#pragma once

#include <memory>
#include <string>

#include "depth/intermediate_file.h"
#include "exchange/element_table.h"
#include "platform/console.h"
#include "platform/dos_text_file.h"
#include "state/conversion_state.h"
#include "state/machining_info.h"
#include "state/run_options.h"

namespace kopa {

inline constexpr const char* kExchangeFileName = "jwc_temp.txt";
inline constexpr const char* kKeptExchangeFileName = "kopa.$$2";
inline constexpr const char* kDefaultConfigFileName = "kopa.cfg";
// Put after the output file's name: the program is written under that name until the run can
// no longer fail.
inline constexpr const char* kUnfinishedOutputSuffix = ".kopa-tmp";

struct RunFiles {
    std::unique_ptr<platform::DosTextReader> exchangeInput;  // jwc_temp.txt, later kopa.$$2
    std::unique_ptr<platform::DosTextWriter> output;
    std::string outputName;
    std::string unfinishedOutputName;  // empty when the output file is written in place
    std::unique_ptr<platform::DosTextWriter> intermediate;  // kopa_tmp.$$$ under -G, -D, -Z
    std::unique_ptr<platform::DosTextReader> intermediateInput;
    std::unique_ptr<platform::DosTextWriter> writeBack;  // the new jwc_temp.txt
};

struct Run {
    explicit Run(platform::Console& console) : console(console) {}

    RunOptions options;
    ConversionState state;
    MachiningInfo info;
    ElementTable table;
    RunFiles files;
    platform::Console& console;
    std::string outputArgument;  // the last command-line argument
};

// The file that receives the NC program while it is generated.
inline platform::DosTextWriter& NcStream(Run& run) {
    return IntermediateFileLife(run.options).HoldsProgram() ? *run.files.intermediate
                                                            : *run.files.output;
}

}  // namespace kopa
