// What the run sequence holds for the whole run: the switches, the drawing, the machining
// information file and every open file, so that a stop can close them all. The parts of a run
// take from here only what they work on.
#pragma once

#include <memory>
#include <string>

#include "driver/run_options.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"
#include "platform/dos_text_file.h"

namespace kopa {

struct RunFiles {
    std::unique_ptr<platform::DosTextReader> exchangeInput;  // jwc_temp.txt, later kopa.$$2
    // The program takes the output file's place only once the run can no longer fail.
    std::unique_ptr<platform::StagedOutput> output;
    std::unique_ptr<platform::DosTextWriter> intermediate;  // kopa_tmp.$$$ under -G, -D, -Z
    std::unique_ptr<platform::DosTextReader> intermediateInput;
    std::unique_ptr<platform::DosTextWriter> writeBack;  // the new jwc_temp.txt
};

struct Run {
    explicit Run(platform::Console& console) : info(console), console(console) {}

    RunOptions options;
    DrawingData drawing;
    ElementTable table;
    MachiningInfo info;
    RunFiles files;
    platform::Console& console;
    std::string outputArgument;  // the last command-line argument
};

}  // namespace kopa
