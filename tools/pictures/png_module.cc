// The PNG form of a picture: the SVG text rendered by librsvg onto a cairo image surface.
#include "pictures/png_module.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// Parses the SVG, renders it onto a surface in memory and writes that to a PNG file. An empty
// return means success, else the text tells which step failed. The handle, the surface and the
// error are C objects, released by hand before the returns.
std::string RenderPng(const char* svg, std::size_t size, const char* path) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), size, &error);
    if (handle == nullptr) {
        std::string message = error != nullptr ? error->message : "the picture does not parse";
        if (error != nullptr) g_error_free(error);
        return message;
    }
    gdouble width = 0;
    gdouble height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        g_object_unref(handle);
        return "the picture has no size";
    }
    // The surface is rounded up to whole pixels while the viewport keeps the exact size: a picture
    // of 100.2 by 50 pixels gets 101 by 50, so its last fraction is not cut off.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width)),
                                   static_cast<int>(std::ceil(height)));
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width, height};
    std::string message;
    if (!rsvg_handle_render_document(handle, cairo, &viewport, &error)) {
        message = error != nullptr ? error->message : "rendering failed";
        if (error != nullptr) g_error_free(error);
    }
    cairo_destroy(cairo);
    // A failed rendering has left its message, so a partly drawn surface is not written to the
    // path.
    if (message.empty()) {
        const cairo_status_t status = cairo_surface_write_to_png(surface, path);
        if (status != CAIRO_STATUS_SUCCESS) {
            message = std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return message;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kopa_write_png_v1(
    const char* svg, std::size_t size, const char* path, char* message, std::size_t messageSize) {
    // The type the programs call it through; a change of it must change the symbol's name.
    [[maybe_unused]] const kopa::tools::PngWriter self = &kopa_write_png_v1;
    std::string failure;
    try {
        failure = RenderPng(svg, size, path);
    } catch (const std::exception& exception) {  // no exception crosses into the caller
        failure = exception.what();
    }
    // A text too long for the buffer is shortened and still ends in NUL; with a size of 0 the
    // buffer is not touched.
    if (messageSize > 0) std::snprintf(message, messageSize, "%s", failure.c_str());
    return failure.empty() ? 1 : 0;
}
