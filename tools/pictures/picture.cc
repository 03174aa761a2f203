/*
 * Collects figures in drawing millimetres and writes them as one SVG text. The Add methods only
 * store; nothing is scaled until ToSvg, which takes the bounds of all figures, derives one scale
 * from the longer side and then writes each figure by its kind. Figures are painted in the order
 * they were added, so later ones cover earlier ones. Marker dots, arrowheads, rings and stroke
 * widths are in pixels and keep their size at any scale. The scale bar, the legend and the
 * captions follow below, each moving the text baseline down.
 */
#include "pictures/picture.h"

#include <cmath>
#include <cstdio>

namespace kopa::tools {

namespace {

constexpr double kDrawingSize = 800.0;  // pixels for the longer side of the figures
// In pixels: one margin on each side of the figures and above them, and two more between them and
// the scale bar.
constexpr double kMargin = 30.0;
constexpr double kCaptionLineHeight = 18.0;
constexpr double kMarkerRadius = 4.0;
constexpr double kArrowLength = 12.0;
constexpr double kRingRadius = 9.0;

// Two decimals are a hundredth of a pixel, so 1/3 becomes 0.33. SVG needs a point as the decimal
// sign, which snprintf writes while the numeric locale is "C".
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Works byte by byte, so multi-byte UTF-8 characters pass through unchanged, and an ampersand
// written by one replacement is not replaced again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The result begins with a space, so it can follow the closing quote of the attribute before it.
// The strings of the style go in as they stand and must already be valid attribute values.
std::string StrokeAttributes(const Style& style) {
    std::string attributes = " stroke=\"" + style.stroke + "\" stroke-width=\"" +
                             Number(style.width) + "\" fill=\"" + style.fill + "\"";
    if (!style.dash.empty()) attributes += " stroke-dasharray=\"" + style.dash + "\"";
    return attributes;
}

}  // namespace

double ScaleBarLength(double available) {
    // Written as a negation so that NaN ends here too, before the logarithm.
    if (!(available > 0)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(available)));
    // The largest factor that fits wins: 70 has the power 10 and gives 50, while 30 is too short
    // for 50 and gives 20.
    for (double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= available) return factor * power;
    }
    // Reached when rounding in the logarithm or the power leaves the power just above the
    // available length.
    return power;
}

// The reference points into the vector and holds only until the next figure is added, so callers
// must complete the figure at once.
Picture::Figure& Picture::Add(Figure::Kind kind, Point a, const Style& style) {
    Figure& figure = figures_.emplace_back();
    figure.kind = kind;
    figure.a = a;
    figure.style = style;
    return figure;
}

void Picture::AddLine(Point from, Point to, const Style& style) {
    Add(Figure::Kind::Line, from, style).b = to;
}

void Picture::AddArc(Point centre, Point from, Point to, bool clockwise, const Style& style) {
    Figure figure;
    figure.kind = Figure::Kind::Arc;
    figure.centre = centre;
    figure.a = from;
    figure.b = to;
    // The radius comes from the start point alone; the end point is taken to lie on the same
    // circle.
    figure.radius = Distance(centre, from);
    const double sweep = ArcSweepDegrees(centre, from, to, clockwise);
    // The sign carries the direction from here on: a clockwise quarter turn is stored as -90.
    figure.sweep = clockwise ? -sweep : sweep;
    figure.style = style;
    figures_.push_back(figure);
}

void Picture::AddCircle(Point centre, double radius, const Style& style) {
    Figure figure;
    figure.kind = Figure::Kind::Circle;
    figure.centre = centre;
    figure.radius = radius;
    figure.style = style;
    figures_.push_back(figure);
}

void Picture::AddText(Point at, double height, double angleDegrees, const std::string& utf8,
                      const std::string& colour) {
    Figure figure;
    figure.kind = Figure::Kind::Text;
    figure.a = at;
    figure.height = height;
    figure.angle = angleDegrees;
    figure.text = utf8;
    // Texts and markers carry their colour in the fill; ToSvg does not use their stroke.
    figure.style.fill = colour;
    figures_.push_back(figure);
}

void Picture::AddMarker(Point at, const std::string& label, const std::string& colour,
                        bool labelBelow) {
    Figure figure;
    figure.labelBelow = labelBelow;
    figure.kind = Figure::Kind::Marker;
    figure.a = at;
    figure.text = label;
    figure.style.fill = colour;
    figures_.push_back(figure);
}

void Picture::AddArrow(Point at, Point direction, const Style& style) {
    // For an arrow, b holds a direction and not a point, so it must stay out of the bounds.
    Add(Figure::Kind::Arrow, at, style).b = direction;
}

void Picture::AddRing(Point at, const Style& style) { Add(Figure::Kind::Ring, at, style); }

void Picture::AddLegend(const Style& style, const std::string& label) {
    legend_.emplace_back(style, label);
}

void Picture::AddCaption(const std::string& line) { captions_.push_back(line); }

Bounds Picture::FigureBounds() const {
    Bounds bounds;
    for (const Figure& figure : figures_) {
        switch (figure.kind) {
            case Figure::Kind::Line:
                bounds.Add(figure.a);
                bounds.Add(figure.b);
                break;
            case Figure::Kind::Arc: {
                const double start = DirectionDegrees(figure.centre, figure.a);
                if (figure.sweep >= 0) {
                    bounds.AddArc(figure.centre, figure.radius, start, figure.sweep);
                } else {
                    // A clockwise arc is measured from its other end, counter-clockwise: a start
                    // of 90 with a sweep of -90 covers the same arc as a start of 0 with a sweep
                    // of 90.
                    bounds.AddArc(figure.centre, figure.radius, start + figure.sweep,
                                  -figure.sweep);
                }
                break;
            }
            case Figure::Kind::Circle:
                bounds.Add({figure.centre.x - figure.radius, figure.centre.y - figure.radius});
                bounds.Add({figure.centre.x + figure.radius, figure.centre.y + figure.radius});
                break;
            // These count with their anchor point only. Markers, arrows and rings have a size in
            // pixels, which has no length in millimetres before the scale is known, and the extent
            // of a text is not measured; what sticks out falls into the margin or beyond.
            case Figure::Kind::Text:
            case Figure::Kind::Marker:
            case Figure::Kind::Arrow:
            case Figure::Kind::Ring:
                bounds.Add(figure.a);
                break;
        }
    }
    // A picture without figures still gets valid bounds, of zero size at the origin, and ToSvg
    // then uses the scale 1.
    if (bounds.empty) bounds.Add({0, 0});
    return bounds;
}

std::string Picture::ToSvg() const {
    const Bounds bounds = FigureBounds();
    const double extent = std::fmax(bounds.Width(), bounds.Height());
    // Figures of 400 by 200 mm get the scale 2 and fill 800 by 400 pixels. A lone point has no
    // extent to divide by.
    const double scale = extent > 0 ? kDrawingSize / extent : 1.0;
    const double figuresWidth = bounds.Width() * scale;
    const double figuresHeight = bounds.Height() * scale;
    // The two extra lines are the gap between scale bar and legend and the space below the last
    // line. Any line added below the figures must be counted here, or it runs out of the picture.
    const double legendHeight =
        kCaptionLineHeight * static_cast<double>(2 + legend_.size() + captions_.size());
    // Narrow figures still leave 500 pixels for the legend and the captions.
    const double width = std::fmax(figuresWidth, 500.0) + 2 * kMargin;
    const double height = figuresHeight + 3 * kMargin + legendHeight;
    auto sx = [&](double x) { return kMargin + (x - bounds.minX) * scale; };
    // The drawing's y axis points up, the picture's down.
    auto sy = [&](double y) { return kMargin + (bounds.maxY - y) * scale; };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" fill=\"#ffffff\"/>\n";
    svg += "<g stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    for (const Figure& figure : figures_) {
        switch (figure.kind) {
            case Figure::Kind::Line:
                svg += "<line x1=\"" + Number(sx(figure.a.x)) + "\" y1=\"" +
                       Number(sy(figure.a.y)) + "\" x2=\"" + Number(sx(figure.b.x)) + "\" y2=\"" +
                       Number(sy(figure.b.y)) + "\"" + StrokeAttributes(figure.style) + "/>\n";
                break;
            case Figure::Kind::Arc: {
                const double r = figure.radius * scale;
                // A counter-clockwise arc of the drawing turns the other way on the screen.
                const int sweepFlag = figure.sweep >= 0 ? 0 : 1;
                std::string path = "M " + Number(sx(figure.a.x)) + " " + Number(sy(figure.a.y));
                // The tolerance takes in a full turn that rounding left slightly short. Start and
                // end then coincide, and SVG draws nothing for an arc command with equal end
                // points.
                if (std::fabs(figure.sweep) >= 360.0 - 1e-9) {
                    // One arc command cannot draw a whole circle: two halves.
                    const Point opposite{2 * figure.centre.x - figure.a.x,
                                         2 * figure.centre.y - figure.a.y};
                    for (Point p : {opposite, figure.a}) {
                        path += " A " + Number(r) + " " + Number(r) + " 0 0 " +
                                std::to_string(sweepFlag) + " " + Number(sx(p.x)) + " " +
                                Number(sy(p.y));
                    }
                } else {
                    // Two arcs of the same radius and direction can join two points; the flag
                    // picks the longer one, so a sweep of 270 sets it and one of 90 does not.
                    const int largeArc = std::fabs(figure.sweep) > 180.0 ? 1 : 0;
                    path += " A " + Number(r) + " " + Number(r) + " 0 " + std::to_string(largeArc) +
                            " " + std::to_string(sweepFlag) + " " + Number(sx(figure.b.x)) + " " +
                            Number(sy(figure.b.y));
                }
                svg += "<path d=\"" + path + "\"" + StrokeAttributes(figure.style) + "/>\n";
                break;
            }
            case Figure::Kind::Circle:
                svg += "<circle cx=\"" + Number(sx(figure.centre.x)) + "\" cy=\"" +
                       Number(sy(figure.centre.y)) + "\" r=\"" +
                       Number(std::fmax(figure.radius * scale, 1.0)) + "\"" +
                       StrokeAttributes(figure.style) + "/>\n";
                break;
            case Figure::Kind::Text: {
                // Text follows the scale of the drawing but does not shrink below 6 pixels.
                const double size = std::fmax(figure.height * scale, 6.0);
                svg += "<text x=\"" + Number(sx(figure.a.x)) + "\" y=\"" + Number(sy(figure.a.y)) +
                       "\" font-family=\"sans-serif\" font-size=\"" + Number(size) + "\" fill=\"" +
                       figure.style.fill + "\"";
                if (figure.angle != 0) {
                    // SVG turns clockwise for positive angles, hence the minus sign. The anchor is
                    // given as the centre, since the text would otherwise turn about the corner of
                    // the picture.
                    svg += " transform=\"rotate(" + Number(-figure.angle) + " " +
                           Number(sx(figure.a.x)) + " " + Number(sy(figure.a.y)) + ")\"";
                }
                svg += ">";
                svg += Escaped(figure.text);
                svg += "</text>\n";
                break;
            }
            case Figure::Kind::Marker:
                svg += "<circle cx=\"" + Number(sx(figure.a.x)) + "\" cy=\"" +
                       Number(sy(figure.a.y)) + "\" r=\"" + Number(kMarkerRadius) + "\" fill=\"" +
                       figure.style.fill + "\" stroke=\"none\"/>\n";
                svg += "<text x=\"" + Number(sx(figure.a.x) + 2 * kMarkerRadius) + "\" y=\"" +
                       Number(sy(figure.a.y) +
                              (figure.labelBelow ? 4 * kMarkerRadius : -2 * kMarkerRadius)) +
                       "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"" +
                       figure.style.fill + "\">" + Escaped(figure.text) + "</text>\n";
                break;
            case Figure::Kind::Arrow: {
                // The screen's y axis points down.
                const double length = std::hypot(figure.b.x, figure.b.y);
                // Without a direction there is no arrowhead; the break leaves the switch, and the
                // loop goes on with the next figure.
                if (!(length > 0)) break;
                const double ux = figure.b.x / length, uy = -figure.b.y / length;
                const double tipX = sx(figure.a.x), tipY = sy(figure.a.y);
                // The base lies 12 pixels behind the tip, and its corners 4 pixels to either side,
                // at right angles to the direction. For the direction (1, 0) they are at (-12, 4)
                // and (-12, -4) from the tip.
                const double baseX = tipX - ux * kArrowLength, baseY = tipY - uy * kArrowLength;
                const double halfWidth = kArrowLength / 3;
                svg += "<path d=\"M " + Number(tipX) + " " + Number(tipY) + " L " +
                       Number(baseX - uy * halfWidth) + " " + Number(baseY + ux * halfWidth) +
                       " L " + Number(baseX + uy * halfWidth) + " " +
                       Number(baseY - ux * halfWidth) + " Z\" fill=\"" + figure.style.stroke +
                       "\" stroke=\"none\"/>\n";
                break;
            }
            case Figure::Kind::Ring:
                svg += "<circle cx=\"" + Number(sx(figure.a.x)) + "\" cy=\"" +
                       Number(sy(figure.a.y)) + "\" r=\"" + Number(kRingRadius) + "\"" +
                       StrokeAttributes(figure.style) + "/>\n";
                break;
        }
    }
    svg += "</g>\n";

    // Below the figures: the scale bar, the legend and the captions.
    double y = figuresHeight + 3 * kMargin;
    // The bar takes at most about 30 percent of the figures' width: 400 mm allow 120 mm, which
    // gives a bar of 100 mm. Figures without width, such as one vertical line, get a bar of 1 mm.
    const double barLength = ScaleBarLength(figuresWidth > 0 ? 0.3 * figuresWidth / scale : 1.0);
    const double barPixels = barLength * scale;
    char barLabel[64];
    std::snprintf(barLabel, sizeof barLabel, "%g mm", barLength);
    svg += "<g font-family=\"sans-serif\" font-size=\"13\" fill=\"#000000\">\n";
    svg += "<path d=\"M " + Number(kMargin) + " " + Number(y - 5) + " V " + Number(y) + " H " +
           Number(kMargin + barPixels) + " V " + Number(y - 5) +
           "\" stroke=\"#000000\" stroke-width=\"1.5\" fill=\"none\"/>\n";
    svg += "<text x=\"" + Number(kMargin + barPixels + 8) + "\" y=\"" + Number(y) + "\">" +
           barLabel + "</text>\n";
    // Leaves one line empty: each entry below moves y down before it writes.
    y += kCaptionLineHeight;
    for (const auto& [style, label] : legend_) {
        y += kCaptionLineHeight;
        // The sample line sits 4 pixels above the baseline, near the middle of the letters beside
        // it.
        svg += "<line x1=\"" + Number(kMargin) + "\" y1=\"" + Number(y - 4) + "\" x2=\"" +
               Number(kMargin + 30) + "\" y2=\"" + Number(y - 4) + "\"" + StrokeAttributes(style) +
               "/>\n";
        svg += "<text x=\"" + Number(kMargin + 40) + "\" y=\"" + Number(y) + "\">" +
               Escaped(label) + "</text>\n";
    }
    for (const std::string& caption : captions_) {
        y += kCaptionLineHeight;
        svg += "<text x=\"" + Number(kMargin) + "\" y=\"" + Number(y) + "\">" + Escaped(caption) +
               "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace kopa::tools
