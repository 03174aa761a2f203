#include "driver/run_sequence.h"

#include <memory>
#include <utility>

#include "base/stop.h"
#include "base/texts.h"
#include "chaining/chain_elements.h"
#include "depth/depth_passes.h"
#include "depth/intermediate_file.h"
#include "depth/path_recorder.h"
#include "driver/chain_reports.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "exchange/drawing_data.h"
#include "exchange/exchange_reader.h"
#include "exchange/exchange_records.h"
#include "machining_info/machining_info_file.h"
#include "machining_info/sections.h"
#include "nc/nc_writer.h"
#include "platform/dos_text_reader.h"
#include "platform/file_names.h"
#include "platform/format.h"
#include "rewrite/rewrite_output.h"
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

void PrintBanner(platform::Console& console) {
    console.Write("\n\n");
    console.Write(texts::kBannerTitle);
    console.Write(texts::kBannerLicence);
}

// A drawing note names a file in place of the switch or the default.
void TakeFileNamesOfNotes(RunOptions& options, const DrawingData& drawing) {
    if (drawing.configFileName) {
        options.configFileName = *drawing.configFileName;
        options.configSource = ConfigSource::DrawingNote;
    }
    options.outputFileName = drawing.outputFileName;
}

std::string ConfigFileName(const RunOptions& options) {
    return options.configSource == ConfigSource::Default ? std::string(kDefaultConfigFileName)
                                                         : options.configFileName;
}

// Opening any of these for writing would empty the host's drawing, a working copy or the
// machining information file of the run; and a leftover of the program's unfinished file beside
// the output is removed.
void RefuseOutputOverInput(Run& run, const std::string& outputName) {
    const std::string unfinishedName = platform::StagedOutput::UnfinishedName(outputName);
    for (const std::string& input :
         {std::string(kExchangeFileName), std::string(kKeptExchangeFileName),
          std::string(kIntermediateFileName), ConfigFileName(run.options)}) {
        if (platform::SameFileName(outputName, input) ||
            platform::SameFileName(unfinishedName, input)) {
            StopWithError(run.console, kErrorOutputName);
        }
    }
}

void OpenOutputFile(Run& run) {
    const bool fromDrawing = !run.options.outputFileName.empty();
    const std::string& name = fromDrawing ? run.options.outputFileName : run.outputArgument;
    RefuseOutputOverInput(run, name);
    run.files.output = platform::StagedOutput::Create(name);
    if (!run.files.output) {
        if (fromDrawing) {
            run.console.Write(platform::FormatText(texts::kOutputNameNotOpened,
                                                   run.console.ShownAsText(name).c_str()));
        }
        StopWithError(run.console, kErrorOutputOpen);
    }
}

// From here on jwc_temp.txt receives only what the run writes back; the host's data stays
// in kopa.$$2 until the drawing scale has been read from it. Returns the reader of kopa.$$2.
std::unique_ptr<platform::DosTextReader> ReplaceExchangeFile(Run& run) {
    platform::RemoveFile(kKeptExchangeFileName);
    // When the name cannot be changed, a kopa.$$2 that could not be deleted (an old copy, or
    // a folder of that name) may still open, and creating jwc_temp.txt anew would then empty
    // the host's only copy of its drawing: stop while jwc_temp.txt is untouched.
    if (!platform::RenameFile(kExchangeFileName, kKeptExchangeFileName)) {
        StopWithError(run.console, kErrorFileName);
    }
    std::unique_ptr<platform::DosTextReader> keptCopy =
        platform::DosTextReader::Open(kKeptExchangeFileName);
    if (!keptCopy) StopWithError(run.console, kErrorFileName);
    run.files.writeBack = platform::DosTextWriter::Create(kExchangeFileName);
    if (!run.files.writeBack) StopWithError(run.console, kErrorFileName);
    return keptCopy;
}

NcSettings NcSettingsOf(const RunOptions& options, Point origin) {
    NcSettings settings;
    settings.firstSequenceNumber = options.numbered ? 2 : 0;
    settings.numberForm = options.decimalPoint ? NumberForm::DecimalPoint : NumberForm::Thousandths;
    settings.incremental = options.incremental;
    settings.mCode = options.mCode;
    settings.lathe = options.lathe;
    settings.origin = origin;
    return settings;
}

ChainSettings ChainSettingsOf(const RunOptions& options, float tolerance) {
    ChainSettings settings;
    settings.tolerance = tolerance;
    settings.forceJoin = options.forceJoin;
    return settings;
}

RewriteRules RewriteRulesOf(const RunOptions& options) {
    RewriteRules rules;
    rules.lathe = options.lathe;
    rules.delimiter = options.delimiter != BlockDelimiter::LineEnd;
    rules.delimiterText = DelimiterText(options.delimiter);
    return rules;
}

// Every element of the path to the NC writer, or under -Z to the depth recorder.
ChainState ChainPath(Run& run, NcWriter& nc, MarksAndNotes& marks) {
    const ChainSettings settings = ChainSettingsOf(run.options, run.info.tolerance);
    const BreakReporting reporting{!run.options.noBreakMark, run.drawing.origin};
    if (run.options.depthMode) {
        PathRecorder recorder{*run.files.intermediate,
                              nc,
                              run.table,
                              marks,
                              run.console,
                              run.drawing.origin,
                              run.drawing.startOffset,
                              run.info.rapidHeight};
        ChainReports reports([&](const PathMove& move) { RecordPathElement(recorder, move); },
                             marks, run.console, reporting);
        return ChainElements(run.table, settings, run.drawing.startPoint, reports);
    }
    ChainReports reports([&](const PathMove& move) { nc.WriteMotionBlock(run.info, move); }, marks,
                         run.console, reporting);
    return ChainElements(run.table, settings, run.drawing.startPoint, reports);
}

void CloseWriterOrFail(Run& run, std::unique_ptr<platform::DosTextWriter>& writer) {
    if (!writer) return;
    const bool written = writer->Close();
    writer.reset();
    if (!written) StopWithError(run.console, kErrorFile);
}

// The program takes the output file's place only once nothing else can fail: until then a stop
// leaves the file of that name as it was.
void PutOutputInPlace(Run& run) {
    const bool placed = run.files.output->Commit();
    run.files.output.reset();
    if (!placed) StopWithError(run.console, kErrorFile);
}

void RunSequence(Run& run, const std::vector<std::string>& arguments) {
    RunOptions& options = run.options;
    RunFiles& files = run.files;
    platform::Console& console = run.console;

    if (AnswerHelpOrVersion(console, arguments)) return;
    PrintBanner(console);
    if (arguments.empty()) {
        console.Write(texts::kAskForOutputName);
        console.Write(UsageText());
        StopRun(2);
    }
    ParseCommandLine(options, console, arguments);
    run.outputArgument = arguments.back();

    std::unique_ptr<platform::DosTextReader> drawingInput =
        platform::DosTextReader::Open(kExchangeFileName);
    if (!drawingInput) StopWithError(console, kErrorFileName);
    if (EqualIgnoringAsciiCase(run.outputArgument, kExchangeFileName)) {
        StopWithError(console, kErrorOutputName);
    }
    std::string firstLine;
    if (!drawingInput->ReadLine(firstLine) || firstLine != std::string(kFirstRecord) + "\n") {
        StopWithError(console, kErrorInputFormat);
    }
    const IntermediateFileLife intermediateFile(options.lathe,
                                                options.delimiter != BlockDelimiter::LineEnd,
                                                options.depthMode, options.testMode);
    if (intermediateFile.Created()) {
        files.intermediate = platform::DosTextWriter::Create(kIntermediateFileName);
        if (!files.intermediate) StopWithError(console, kErrorTemporaryFile);
    }
    console.Write(texts::kWaitMessage);
    ReadExchangeFile(*drawingInput, run.table, run.drawing, console);
    drawingInput.reset();  // closed before its name changes
    TakeFileNamesOfNotes(options, run.drawing);

    OpenOutputFile(run);
    OpenMachiningInfo(run.info, ConfigFileName(options), options.depthMode);

    std::unique_ptr<platform::DosTextReader> keptCopy = ReplaceExchangeFile(run);
    ScanDrawingScale(*keptCopy, run.drawing, console);
    keptCopy.reset();  // closed before it is deleted
    if (!options.testMode) platform::RemoveFile(kKeptExchangeFileName);

    MarksAndNotes marks(*files.writeBack, MarkRadius(ComputeBoundingBox(run.table)), run.drawing);
    // Under -G and -D the program goes into the intermediate file first.
    NcWriter nc(intermediateFile.HoldsProgram() ? *files.intermediate : files.output->Writer(),
                console, NcSettingsOf(options, run.drawing.origin));
    nc.WriteTextLines(SectionText(run.info, sections::kProgramStart));
    nc.WriteStartBlock(run.drawing.startOffset);

    console.WriteControlSequence(texts::kCursorOff);  // on the PC-9800 console
    console.Write("\n");
    console.Write(texts::kProgressLineClear);

    const ChainState chain = ChainPath(run, nc, marks);

    const bool broken = chain.broken;
    std::int16_t endPen = chain.currentPen;
    if (intermediateFile.ExpandedIntoPasses(broken)) {
        WritePathEndLine(*files.intermediate);
        CloseWriterOrFail(run, files.intermediate);
        PassExpansion expansion{nc, run.info, console, chain.currentPen};
        ExpandDepthPasses(expansion);
        endPen = expansion.currentPen;
    }
    nc.WriteTextLines(SectionText(run.info, sections::PenSection(endPen, sections::PenText::End)));
    nc.WriteTextLines(SectionText(run.info, sections::kProgramEnd));

    if (intermediateFile.RewrittenIntoOutput(broken)) {
        CloseWriterOrFail(run, files.intermediate);
        const std::unique_ptr<platform::DosTextReader> intermediateInput =
            platform::DosTextReader::Open(kIntermediateFileName);
        if (!intermediateInput) StopWithError(console, kErrorTemporaryFile);
        RewriteOutput(*intermediateInput, files.output->Writer(), RewriteRulesOf(options));
    }
    if (!files.output->Close()) StopWithError(console, kErrorFile);
    run.info.file.reset();

    if (intermediateFile.DeletedAtEnd(broken)) {
        if (!platform::RemoveFile(kIntermediateFileName)) StopWithError(console, kErrorFile);
    }
    if (broken) {
        marks.WriteBreakMessage();
        // The program up to the break is the one the user is to see.
        PutOutputInPlace(run);
        StopRun(kErrorPathBroken);
    }
    if (!options.noNotes) {
        marks.WritePathNotes(chain.rapidLengthTotal, chain.cuttingLengthTotal);
    }
    CloseWriterOrFail(run, files.writeBack);
    PutOutputInPlace(run);
    if (options.testMode) console.WaitForKey();
}

}  // namespace

int RunKopa(const std::vector<std::string>& arguments, platform::Console& console,
            int elementCapacity) {
    std::unique_ptr<Run> run;
    int status = 0;
    try {
        run = std::make_unique<Run>(console, elementCapacity);
        RunSequence(*run, arguments);
    } catch (const RunStop& stop) {
        status = stop.status;
    } catch (...) {
        // An exception of the library (memory that ran out, most likely) ends the run the way
        // a stop does. The report needs memory too; without it the status alone must do.
        status = kErrorUnexpected;
        try {
            ReportError(console, kErrorUnexpected);
        } catch (...) {
        }
    }
    // The stop path: every file still open is closed by its owner, a writer flushing what it
    // holds; only an unfinished program is deleted, so that the output file stays as it was
    // before the run.
    run.reset();
    return status;
}

}  // namespace kopa
