/*
 * Writes a picture to an SVG file, a PNG file or both. The picture is turned into SVG text once;
 * the PNG is made from that same text by a function in a separate module, looked up at run time,
 * so programs start without it. Errors travel as texts, and an empty text means success.
 */
#include "pictures/picture_files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "files/program_folder.h"
#include "pictures/png_module.h"

#ifndef KOPA_WITH_PNG
#define KOPA_WITH_PNG 1
#endif
// The installed module's folder relative to the installed programs' (bin/ to lib/kopa/).
#ifndef KOPA_PNG_MODULE_RELATIVE_FOLDER
#define KOPA_PNG_MODULE_RELATIVE_FOLDER "../lib/kopa"
#endif

namespace kopa::tools {

namespace {

// Either the function is set and the error empty, or the function is null and the error says why.
struct LoadedWriter {
    PngWriter write = nullptr;
    std::string error;
};

// The build tree puts the module beside the programs, an installation into its lib folder.
// The handle is never closed: GLib and its types cannot be unloaded safely.
LoadedWriter LoadPngWriter() {
    if (!KOPA_WITH_PNG) {
        return {nullptr,
                "PNG pictures are not available: this build has no librsvg and cairo (SVG "
                "pictures are)"};
    }
    const std::string folder = ProgramFolder();
    const std::vector<std::string> candidates = {
        folder + "/" + kPngModuleFileName,
        folder + "/" KOPA_PNG_MODULE_RELATIVE_FOLDER "/" + kPngModuleFileName};
    for (const std::string& candidate : candidates) {
        // The first file that exists decides: if it fails to load or lacks the symbol, the next
        // folder is not tried.
        if (access(candidate.c_str(), F_OK) != 0) continue;
        // RTLD_NOW resolves the module's functions at once, so a missing one is reported here and
        // not in the middle of a later call.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            return {nullptr, "cannot load the PNG module: " + std::string(why ? why : candidate)};
        }
        void* symbol = dlsym(module, kPngWriterSymbol);
        if (symbol == nullptr) {
            return {nullptr, candidate + " is a PNG module of another version"};
        }
        return {reinterpret_cast<PngWriter>(symbol), ""};
    }
    return {nullptr, std::string("PNG pictures need the module ") + kPngModuleFileName +
                         ", found neither at " + candidates[0] + " nor at " + candidates[1]};
}

std::string WritePng(const std::string& svg, const std::string& path) {
    const LoadedWriter writer = LoadPngWriter();
    if (writer.write == nullptr) return writer.error;
    // Starts empty, so a writer that fails without a message still leads to the general error
    // below.
    char message[1024] = "";
    // The writer returns nonzero for success, unlike many C functions.
    if (writer.write(svg.data(), svg.size(), path.c_str(), message, sizeof message) != 0) {
        return "";
    }
    return message[0] != '\0' ? std::string(message) : "cannot write " + path;
}

}  // namespace

// Really loads the module to find out, and leaves it loaded.
std::string PngUnavailable() { return LoadPngWriter().error; }

std::string WritePictures(const Picture& picture, const std::string& svgFile,
                          const std::string& pngFile) {
    if (svgFile.empty() && pngFile.empty()) return "";
    const std::string svg = picture.ToSvg();
    if (!svgFile.empty()) {
        std::ofstream file(svgFile, std::ios::binary);
        file << svg;
        // Opening and writing errors stay set in the stream, so this one check after the flush
        // reports them all. The PNG is then not attempted.
        if (!file.flush()) return "cannot write " + svgFile;
    }
    if (!pngFile.empty()) return WritePng(svg, pngFile);
    return "";
}

}  // namespace kopa::tools
