#include "driver/run_sequence.h"

#include <utility>

#include "chaining/chain_elements.h"
#include "depth/depth_passes.h"
#include "depth/intermediate_file.h"
#include "depth/path_recorder.h"
#include "driver/command_line.h"
#include "driver/errors.h"
#include "exchange/exchange_reader.h"
#include "exchange/exchange_records.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_words.h"
#include "platform/format.h"
#include "rewrite/rewrite_output.h"
#include "state/run.h"
#include "writeback/marks_and_notes.h"

namespace kopa {

namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void PrintBanner(Run& run) {
    run.console.Write("\n\n");
    // "   ＫＯＰＡ   Ver. 0.40  \n\n "
    run.console.Write("   \x82j\x82n\x82o\x82`   Ver. 0.40  \n\n ");
    run.console.Write("NC converter for JW_CAD drawings (GPL-2.0-or-later)\n");
}

// Opening any of these for writing would empty the host's drawing, a working copy or the
// machining information file of the run.
void RefuseOutputOverInput(Run& run, const std::string& outputName) {
    const std::string configName = run.options.configSource == 0
                                       ? std::string(kDefaultConfigFileName)
                                       : run.options.configFileName;
    for (const std::string& input :
         {std::string(kExchangeFileName), std::string(kKeptExchangeFileName),
          std::string(kIntermediateFileName), configName}) {
        if (platform::SameFileName(outputName, input)) FailWithError(run, kErrorOutputName);
    }
}

void OpenOutputFile(Run& run) {
    const bool fromDrawing = !run.options.outputFileName.empty();
    const std::string& name = fromDrawing ? run.options.outputFileName : run.outputArgument;
    RefuseOutputOverInput(run, name);
    platform::StagedFile staged = platform::CreateStagedFile(name, name + kUnfinishedOutputSuffix);
    run.files.output = std::move(staged.writer);
    run.files.outputName = name;
    run.files.unfinishedOutputName = std::move(staged.temporaryName);
    if (!run.files.output) {
        if (fromDrawing) {
            // "  出力ファイル名： %s \n"
            run.console.Write(
                platform::FormatText("  \x8Fo\x97\xCD\x83t\x83@\x83"
                                     "C\x83\x8B\x96\xBC\x81"
                                     "F %s \n",
                                     name.c_str()));
        }
        FailWithError(run, kErrorOutputOpen);
    }
}

// From here on jwc_temp.txt receives only what the run writes back; the host's data stays
// in kopa.$$2 until the drawing scale has been read from it.
void ReplaceExchangeFile(Run& run) {
    run.files.exchangeInput.reset();
    platform::RemoveFile(kKeptExchangeFileName);
    // When the name cannot be changed, a kopa.$$2 that could not be deleted (an old copy, or
    // a folder of that name) may still open, and creating jwc_temp.txt anew would then empty
    // the host's only copy of its drawing: stop while jwc_temp.txt is untouched.
    if (!platform::RenameFile(kExchangeFileName, kKeptExchangeFileName)) {
        FailWithError(run, kErrorFileName);
    }
    run.files.exchangeInput = platform::DosTextReader::Open(kKeptExchangeFileName);
    if (!run.files.exchangeInput) FailWithError(run, kErrorFileName);
    run.files.writeBack = platform::DosTextWriter::Create(kExchangeFileName);
    if (!run.files.writeBack) FailWithError(run, kErrorFileName);
}

void WriteFirstPositioningBlock(Run& run) {
    platform::DosTextWriter& target = NcStream(run);
    const double xScale = run.options.lathe != 0 ? 2.0 : 1.0;
    WriteXY(run, target, run.state.startOffset.x * xScale, run.state.startOffset.y);
    target.Write("\n");
}

void CloseWriterOrFail(Run& run, std::unique_ptr<platform::DosTextWriter>& writer) {
    if (!writer) return;
    const bool written = writer->Close();
    writer.reset();
    if (!written) FailWithError(run, kErrorFile);
}

// The program takes the output file's name only once nothing else can fail: until then a stop
// leaves the file of that name as it was.
void PutOutputInPlace(Run& run) {
    RunFiles& files = run.files;
    if (files.unfinishedOutputName.empty()) return;
    if (!platform::ReplaceWithStagedFile(files.unfinishedOutputName, files.outputName)) {
        FailWithError(run, kErrorFile);
    }
    files.unfinishedOutputName.clear();
}

void RunSequence(Run& run, const std::vector<std::string>& arguments) {
    RunOptions& options = run.options;
    ConversionState& state = run.state;

    if (AnswerHelpOrVersion(run, arguments)) return;
    PrintBanner(run);
    if (arguments.empty()) {
        // "\n出力ファイル名を入力して下さい　\n"
        run.console.Write(
            "\n\x8Fo\x97\xCD\x83t\x83@\x83"
            "C\x83\x8B\x96\xBC\x82\xF0\x93\xFC\x97\xCD\x82\xB5"
            "\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81@\n");
        PrintUsage(run);
        StopRun(2);
    }
    ParseCommandLine(run, arguments);
    run.outputArgument = arguments.back();

    run.files.exchangeInput = platform::DosTextReader::Open(kExchangeFileName);
    if (!run.files.exchangeInput) FailWithError(run, kErrorFileName);
    if (EqualIgnoringAsciiCase(run.outputArgument, kExchangeFileName)) {
        FailWithError(run, kErrorOutputName);
    }
    std::string firstLine;
    if (!run.files.exchangeInput->ReadLine(firstLine) ||
        firstLine != std::string(kFirstRecord) + "\n") {
        FailWithError(run, kErrorInputFormat);
    }
    const IntermediateFileLife intermediateFile(options);
    if (intermediateFile.Created()) {
        run.files.intermediate = platform::DosTextWriter::Create(kIntermediateFileName);
        if (!run.files.intermediate) FailWithError(run, kErrorTemporaryFile);
    }
    options.outputFileName.clear();
    run.console.Write(kWaitMessage);
    ReadExchangeFile(run);

    OpenOutputFile(run);
    OpenMachiningInfo(run);

    ReplaceExchangeFile(run);
    ScanDrawingScale(run);
    run.files.exchangeInput.reset();
    if (options.testMode == 0) platform::RemoveFile(kKeptExchangeFileName);

    state.markRadius = MarkRadius(ComputeBoundingBox(run.table));
    FetchSection(run, 4);
    WriteTextLines(run, run.info.sectionText);
    WriteFirstPositioningBlock(run);

    run.console.WriteControlSequence("\x1B[>5h");  // switches the PC-9800 console's cursor off
    run.console.Write("\n");
    state.currentPen = 0;
    // The first positioning block has moved to the start point: a lathe program whose first
    // block is an arc carries it as the arc's start.
    state.previousBlockEnd = state.startOffset;
    run.console.Write("                                   \n");

    ChainElements(run);

    const bool broken = state.breakFlag != 0;
    if (intermediateFile.ExpandedIntoPasses(broken)) {
        WritePathEndLine(run);
        CloseWriterOrFail(run, run.files.intermediate);
        ExpandDepthPasses(run);
    }
    FetchSection(run, state.currentPen * 10 + 8);
    WriteTextLines(run, run.info.sectionText);
    FetchSection(run, 98);
    WriteTextLines(run, run.info.sectionText);

    if (intermediateFile.RewrittenIntoOutput(broken)) {
        CloseWriterOrFail(run, run.files.intermediate);
        run.files.intermediateInput = platform::DosTextReader::Open(kIntermediateFileName);
        if (!run.files.intermediateInput) FailWithError(run, kErrorTemporaryFile);
        RewriteOutput(run);
        run.files.intermediateInput.reset();
    }
    CloseWriterOrFail(run, run.files.output);
    run.info.file.reset();

    if (intermediateFile.DeletedAtEnd(broken)) {
        if (!platform::RemoveFile(kIntermediateFileName)) FailWithError(run, kErrorFile);
    }
    if (broken) {
        WriteBreakMessage(run);
        // The program up to the break is the one the user is to see.
        PutOutputInPlace(run);
        StopRun(kErrorPathBroken);
    }
    if (options.noNotes == 0) WritePathNotes(run);
    CloseWriterOrFail(run, run.files.writeBack);
    PutOutputInPlace(run);
    if (options.testMode != 0) run.console.WaitForKey();
}

// The stop path: every open file flushed and closed. Only an unfinished program is deleted, so
// that the output file stays as it was before the run.
void CloseEverything(Run& run) {
    RunFiles& files = run.files;
    for (auto* writer : {&files.output, &files.intermediate, &files.writeBack}) {
        if (*writer) (*writer)->Close();
        writer->reset();
    }
    files.exchangeInput.reset();
    files.intermediateInput.reset();
    run.info.file.reset();
    if (!files.unfinishedOutputName.empty()) platform::RemoveFile(files.unfinishedOutputName);
    files.unfinishedOutputName.clear();
}

}  // namespace

int RunKopa(const std::vector<std::string>& arguments, platform::Console& console) {
    auto run = std::make_unique<Run>(console);
    int status = 0;
    try {
        RunSequence(*run, arguments);
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    CloseEverything(*run);
    return status;
}

}  // namespace kopa
