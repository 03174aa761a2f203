// Everything one run works on, handed to the operations by reference.
#pragma once

#include <memory>
#include <string>

#include "exchange/element_table.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
#include "platform/console.h"
#include "platform/dos_text_file.h"
#include "state/conversion_state.h"
#include "state/run_options.h"

namespace kopa {

inline constexpr const char* kExchangeFileName = "jwc_temp.txt";
inline constexpr const char* kKeptExchangeFileName = "kopa.$$2";
inline constexpr const char* kIntermediateFileName = "kopa_tmp.$$$";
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
    explicit Run(platform::Console& console) : info(console), console(console) {}

    RunOptions options;
    ConversionState state;
    MachiningInfo info;
    ElementTable table;
    RunFiles files;
    std::unique_ptr<NcWriter> nc;  // once the stream of the program is open
    platform::Console& console;
    std::string outputArgument;  // the last command-line argument
};

// Under -G and -D the program is generated into the intermediate file and rewritten into the
// output file at the end.
inline bool RewritesIntoOutput(const RunOptions& options) {
    return options.lathe != 0 || options.delimiterMode != 0;
}

}  // namespace kopa
