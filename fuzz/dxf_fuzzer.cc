// kopa-host's reading of a fuzzed DXF file, through the structure check and dxflib, its
// curves fitted and its contours found, offset for a tool and ordered, to the exchange file
// and the file names the converter would take from it. A drawing is either
// refused with a message (kopa-host's exit status 65) or handed over as an exchange file the
// converter reads in full: "hq" first, CR LF records, every number finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "fuzz_support.h"
#include "kopa_host/dxf/drawing.h"
#include "kopa_host/dxf/sound_drawing.h"
#include "kopa_host/host/converter_file_names.h"
#include "kopa_host/host/exchange_writer.h"
#include "kopa_host/host/tool_path.h"

namespace {

using namespace kopa::tools;

void CheckExchangeFile(const std::string& bytes) {
    using kopa::fuzzing::Fail;
    if (bytes.rfind("hq\r\n", 0) != 0) Fail("the exchange file does not begin with hq");
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) Fail("a record of the exchange file lacks its CR LF");
        const std::string record = bytes.substr(start, end - start);
        // The numbers of a text record stand before its quote; the text may hold anything.
        const std::string numbers = record.substr(0, record.find('"'));
        if (numbers.find("inf") != std::string::npos || numbers.find("nan") != std::string::npos) {
            Fail("a record of the exchange file holds a number that is not finite: " + record);
        }
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kopa::fuzzing;
    EmptyScratchFolder();
    WriteScratchFile("part.dxf", AsText(data, size));
    try {
        DxfContent content;
        if (!ReadSoundDxfFile("part.dxf", content).empty()) return 0;
        const Drawing drawing = MapDrawing(content, MappingOptions{});
        if (!drawing.errors.empty() || NumberBeyondRange(drawing)) return 0;
        const Bounds bounds = ShapeBounds(drawing.shapes);
        IndicatedPoints points;
        points.note = bounds.empty ? Point{} : Point{bounds.minX, bounds.minY - 7.5};
        // On the drawn line, and with a tool of a twentieth of the drawing's size.
        ToolPathOptions withTool;
        withTool.toolSide.toolDiameter = std::fmax(bounds.Width(), bounds.Height()) / 20 + 0.1;
        for (const ToolPathOptions& options : {ToolPathOptions{}, withTool}) {
            const ToolPath path = PlanToolPath(drawing, options);
            Drawing written = drawing;
            written.shapes = path.shapes;
            written.depthNotes = path.depthNotes;
            const ExchangeFile exchange = WriteExchangeFile(written, points, 2.5);
            if (!exchange.errors.empty()) return 0;
            CheckExchangeFile(exchange.bytes);
            for (const FileNameNote& note : FileNameNotes(exchange.bytes)) {
                RefusedNoteName(note, false);
            }
        }
    } catch (const std::exception& error) {
        // kopa-host would end without its message and status.
        Fail(std::string("an exception escaped: ") + error.what());
    }
    return 0;
}
