#include "driver/run_sequence.h"

#include <utility>

#include "base/stop.h"
#include "base/texts.h"
#include "chaining/chain_elements.h"
#include "depth/depth_passes.h"
#include "depth/path_recorder.h"
#include "driver/command_line.h"
#include "exchange/exchange_reader.h"
#include "exchange/exchange_records.h"
#include "machining_info/machining_info_file.h"
#include "nc/nc_writer.h"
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

bool UsesIntermediateFile(const RunOptions& options) {
    return options.lathe != 0 || options.delimiterMode != 0 || options.depthMode != 0;
}

void PrintBanner(Run& run) {
    run.console.Write("\n\n");
    run.console.Write(texts::kBannerTitle);
    run.console.Write(texts::kBannerLicence);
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
        if (platform::SameFileName(outputName, input)) StopWithError(run.console, kErrorOutputName);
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
            run.console.Write(platform::FormatText(texts::kOutputNameNotOpened, name.c_str()));
        }
        StopWithError(run.console, kErrorOutputOpen);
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
        StopWithError(run.console, kErrorFileName);
    }
    run.files.exchangeInput = platform::DosTextReader::Open(kKeptExchangeFileName);
    if (!run.files.exchangeInput) StopWithError(run.console, kErrorFileName);
    run.files.writeBack = platform::DosTextWriter::Create(kExchangeFileName);
    if (!run.files.writeBack) StopWithError(run.console, kErrorFileName);
}

NcSettings NcSettingsOf(const RunOptions& options, Point origin) {
    NcSettings settings;
    settings.firstSequenceNumber = options.sequenceNumber;
    settings.numberForm =
        options.decimalPoint != 0 ? NumberForm::DecimalPoint : NumberForm::Thousandths;
    settings.incremental = options.incremental != 0;
    settings.mCode = options.mCode;
    settings.lathe = options.lathe != 0;
    settings.origin = origin;
    return settings;
}

void CloseWriterOrFail(Run& run, std::unique_ptr<platform::DosTextWriter>& writer) {
    if (!writer) return;
    const bool written = writer->Close();
    writer.reset();
    if (!written) StopWithError(run.console, kErrorFile);
}

// The program takes the output file's name only once nothing else can fail: until then a stop
// leaves the file of that name as it was.
void PutOutputInPlace(Run& run) {
    RunFiles& files = run.files;
    if (files.unfinishedOutputName.empty()) return;
    if (!platform::ReplaceWithStagedFile(files.unfinishedOutputName, files.outputName)) {
        StopWithError(run.console, kErrorFile);
    }
    files.unfinishedOutputName.clear();
}

void RunSequence(Run& run, const std::vector<std::string>& arguments) {
    RunOptions& options = run.options;
    ConversionState& state = run.state;

    if (AnswerHelpOrVersion(run, arguments)) return;
    PrintBanner(run);
    if (arguments.empty()) {
        run.console.Write(texts::kAskForOutputName);
        run.console.Write(UsageText());
        StopRun(2);
    }
    ParseCommandLine(run, arguments);
    run.outputArgument = arguments.back();

    run.files.exchangeInput = platform::DosTextReader::Open(kExchangeFileName);
    if (!run.files.exchangeInput) StopWithError(run.console, kErrorFileName);
    if (EqualIgnoringAsciiCase(run.outputArgument, kExchangeFileName)) {
        StopWithError(run.console, kErrorOutputName);
    }
    std::string firstLine;
    if (!run.files.exchangeInput->ReadLine(firstLine) ||
        firstLine != std::string(kFirstRecord) + "\n") {
        StopWithError(run.console, kErrorInputFormat);
    }
    if (UsesIntermediateFile(options)) {
        run.files.intermediate = platform::DosTextWriter::Create(kIntermediateFileName);
        if (!run.files.intermediate) StopWithError(run.console, kErrorTemporaryFile);
    }
    options.outputFileName.clear();
    run.console.Write(texts::kWaitMessage);
    ReadExchangeFile(run);

    OpenOutputFile(run);
    if (options.configSource == 0) options.configFileName = kDefaultConfigFileName;
    OpenMachiningInfo(run.info, options.configFileName, options.depthMode == 1);

    ReplaceExchangeFile(run);
    ScanDrawingScale(run);
    run.files.exchangeInput.reset();
    if (options.testMode == 0) platform::RemoveFile(kKeptExchangeFileName);

    state.markRadius = MarkRadius(ComputeBoundingBox(run.table));
    // Under -G and -D the program goes into the intermediate file first.
    run.nc = std::make_unique<NcWriter>(
        RewritesIntoOutput(options) ? *run.files.intermediate : *run.files.output, run.console,
        NcSettingsOf(options, state.origin));
    NcWriter& nc = *run.nc;
    FetchSection(run.info, 4);
    nc.WriteTextLines(run.info.sectionText);
    nc.WriteStartBlock(state.startOffset);

    run.console.WriteControlSequence(texts::kCursorOff);  // on the PC-9800 console
    run.console.Write("\n");
    state.currentPen = 0;
    run.console.Write(texts::kProgressLineClear);

    ChainElements(run);

    const bool broken = state.breakFlag != 0;
    if (options.depthMode != 0 && !broken) {
        WritePathEndLine(run);
        CloseWriterOrFail(run, run.files.intermediate);
        ExpandDepthPasses(run);
    }
    FetchSection(run.info, state.currentPen * 10 + 8);
    nc.WriteTextLines(run.info.sectionText);
    FetchSection(run.info, 98);
    nc.WriteTextLines(run.info.sectionText);

    if (RewritesIntoOutput(options) && !broken) {
        CloseWriterOrFail(run, run.files.intermediate);
        run.files.intermediateInput = platform::DosTextReader::Open(kIntermediateFileName);
        if (!run.files.intermediateInput) StopWithError(run.console, kErrorTemporaryFile);
        RewriteOutput(run);
        run.files.intermediateInput.reset();
    }
    CloseWriterOrFail(run, run.files.output);
    run.info.file.reset();

    if ((options.lathe != 0 || options.depthMode != 0) && options.testMode == 0 && !broken) {
        if (!platform::RemoveFile(kIntermediateFileName)) StopWithError(run.console, kErrorFile);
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
