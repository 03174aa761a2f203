// What the run sequence holds for the whole run: the switches, the drawing, the machining
// information file and the files written across its steps. The parts of a run take from here
// only what they work on.
#pragma once

#include <memory>
#include <string>

#include "driver/run_options.h"
#include "exchange/drawing_data.h"
#include "exchange/element_table.h"
#include "machining_info/machining_info_file.h"
#include "platform/console.h"
#include "platform/dos_text_writer.h"
#include "platform/staged_output.h"

namespace kopa {

// The files written across the steps of a run, each closed by a step that fails when the close
// does. A reader belongs to the step that reads it.
struct RunFiles {
    // The program takes the output file's place only once the run can no longer fail.
    std::unique_ptr<platform::StagedOutput> output;
    std::unique_ptr<platform::DosTextWriter> intermediate;  // kopa_tmp.$$$ under -G, -D, -Z
    std::unique_ptr<platform::DosTextWriter> writeBack;     // the new jwc_temp.txt
};

struct Run {
    Run(platform::Console& console, int elementCapacity)
        : table(elementCapacity), info(console), console(console) {}

    RunOptions options;
    DrawingData drawing;
    ElementTable table;
    MachiningInfo info;
    RunFiles files;
    platform::Console& console;
    std::string outputArgument;  // the last command-line argument
};

}  // namespace kopa
