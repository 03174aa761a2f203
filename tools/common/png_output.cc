// The PNG form of a picture: the SVG text rendered by librsvg onto a cairo image surface.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "common/picture.h"

namespace kopa::tools {

// Renders in memory first and writes the file last, so a picture that fails to parse or render
// leaves the file at `path` untouched. An empty text means success.
std::string WritePng(const std::string& svg, const std::string& path) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (handle == nullptr) {
        std::string message = error != nullptr ? error->message : "the picture does not parse";
        if (error != nullptr) g_error_free(error);
        return message;
    }
    gdouble width = 0;
    gdouble height = 0;
    // The handle is the only object alive here; the surface and the context come later.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        g_object_unref(handle);
        return "the picture has no size";
    }
    // Rounding up keeps a last partial pixel: a height of 50.5 gives 51 rows.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width)),
                                   static_cast<int>(std::ceil(height)));
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width, height};
    std::string message;
    // `error` is still null here, as a parse failure has already returned, so it can be passed
    // again.
    if (!rsvg_handle_render_document(handle, cairo, &viewport, &error)) {
        message = error != nullptr ? error->message : "rendering failed";
        if (error != nullptr) g_error_free(error);
    }
    // The context holds its own reference to the surface, so the surface outlives it and can still
    // be written.
    cairo_destroy(cairo);
    if (message.empty()) {
        const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            message = std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return message;
}

}  // namespace kopa::tools
