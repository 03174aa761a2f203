/*
 * Filters the content of a drawing by layer and colour, and words what was kept, dropped and
 * found. ApplySelection edits the content in place, while ListDrawing needs both the whole content
 * for its tables and the selected content for its totals, so a caller has to hold the two apart.
 * Layers are matched by their upper-case names throughout, and the spelling of the drawing is kept
 * beside that key for display. PenOf decides the pen of a figure both for SourcesOfPens and for
 * the listing, so the two agree.
 */
#include "kopa_host/host/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "kopa_host/host/exchange_writer.h"
#include "text/wording.h"

namespace kopa::tools {

namespace {

// The totals of one table row, used for layers and for colours alike. An empty name marks an entry
// that the map has just created, which is how ListDrawing knows that the spelling still has to be
// filled in.
struct Tally {
    std::string name;  // as the drawing first spells it
    std::size_t figures = 0;
    double length = 0;
    std::size_t texts = 0;
};

std::string LengthText(double length) { return Millimetres(length) + " mm"; }

// The sign of a width gives the alignment: 7 turns "12" into five spaces and "12", -6 turns "3"
// into "3" and five spaces. A width of 0 never pads, which suits the remark at the end of a row. A
// cell longer than its column is written whole and pushes the rest to the right. There must be a
// width for each cell.
std::string Row(const std::vector<std::string>& cells, const std::vector<int>& widths) {
    std::string row = "  ";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Names to the left, numbers to the right.
        const int width = widths[i];
        const std::string& cell = cells[i];
        const std::size_t pad = static_cast<std::size_t>(std::abs(width)) > cell.size()
                                    ? static_cast<std::size_t>(std::abs(width)) - cell.size()
                                    : 0;
        row += i == 0 ? "" : "  ";
        row += width < 0 ? cell + std::string(pad, ' ') : std::string(pad, ' ') + cell;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

// An empty set restricts nothing, and an entity has to pass both sets. The layer is folded to
// upper case here because the selection already holds its names that way.
bool Selected(const Selection& selection, const Attributes& attributes) {
    return (selection.layers.empty() || selection.layers.count(UpperCase(attributes.layer)) > 0) &&
           (selection.colours.empty() || selection.colours.count(attributes.colour) > 0);
}

}  // namespace

double ShapeLength(const Shape& shape) {
    const Segment& segment = shape.segment;
    // A whole circle is measured from its radius alone, so its length does not depend on where its
    // segment starts and ends.
    if (shape.wholeCircle) return 2 * kPi * segment.radius;
    return Length(segment, EqualEnds::FullTurn);
}

// Both checks come before the first removal, so a refusal leaves the content and the tallies as
// they were. The tallies are added to and not reset, so the caller passes a fresh
// LeftOutBySelection.
std::optional<std::string> ApplySelection(const Selection& selection, const std::string& depthLayer,
                                          DxfContent& content, LeftOutBySelection& leftOut) {
    std::set<std::string> layers;
    std::set<int> colours;
    // Texts count as well as figures, so a layer that holds nothing but texts can be selected.
    // Hidden entities are not among them.
    auto seen = [&](const Attributes& attributes) {
        layers.insert(UpperCase(attributes.layer));
        colours.insert(attributes.colour);
    };
    for (const DrawingShape& figure : content.shapes) seen(figure.attributes);
    for (const DrawingText& text : content.texts) seen(text.attributes);
    for (const std::string& layer : selection.layers) {
        if (layers.count(layer) == 0) {
            const std::string list = JoinedWithCommas({layers.begin(), layers.end()});
            // Changes only the wording: the layer is refused either way, but the user learns that
            // its entities exist and which option brings them in.
            const bool hidden =
                std::any_of(content.hidden.begin(), content.hidden.end(),
                            [&](const auto& left) { return UpperCase(left.first.first) == layer; });
            return "nothing of the drawing lies on layer " + layer + " (its layers: " + list + ")" +
                   (hidden ? "; what lies on it is hidden in the drawing, --take-hidden takes it"
                           : "");
        }
    }
    // Reached only when all the selected layers exist, so a wrong layer is reported before a wrong
    // colour. The set lists the colours in numeric order.
    for (int colour : selection.colours) {
        if (colours.count(colour) == 0) {
            std::vector<std::string> numbers;
            for (int c : colours) numbers.push_back(std::to_string(c));
            const std::string list = JoinedWithCommas(numbers);
            return "nothing of the drawing has colour " + std::to_string(colour) +
                   " (its colours: " + list + ")";
        }
    }

    // The first entity removed fixes the spelling, since emplace leaves an existing entry alone.
    // When only the figure on "Cut" is dropped, the user reads "Cut" although the drawing spelt it
    // "CUT" earlier.
    std::map<std::string, std::string> leftOutLayers;  // upper case → as first spelt
    // The predicate also does the counting, which works because erase_if applies it exactly once
    // to each element.
    std::erase_if(content.shapes, [&](const DrawingShape& figure) {
        if (Selected(selection, figure.attributes)) return false;
        ++leftOut.figures;
        leftOut.length += ShapeLength(figure.shape);
        leftOutLayers.emplace(UpperCase(figure.attributes.layer), figure.attributes.layer);
        return true;
    });
    const std::string depth = UpperCase(depthLayer);
    std::erase_if(content.texts, [&](const DrawingText& text) {
        // The depth layer is tested first, so its texts stay whatever layers or colours are
        // selected. Figures on that layer get no such exception and are removed above like others.
        if (UpperCase(text.attributes.layer) == depth || Selected(selection, text.attributes))
            return false;
        ++leftOut.texts;
        leftOutLayers.emplace(UpperCase(text.attributes.layer), text.attributes.layer);
        return true;
    });
    // The map is ordered by the upper-case key, so the names come out sorted without regard to
    // case and each layer appears once.
    for (const auto& [key, name] : leftOutLayers) leftOut.layers.push_back(name);
    return std::nullopt;
}

// Figures without a pen are skipped, so they appear under no pen. Layer names stay in the order in
// which the drawing first uses them; colours are sorted afterwards.
PenSources SourcesOfPens(const DxfContent& content, const MappingOptions& mapping) {
    PenSources sources;
    sources.fromLayers = mapping.penFromLayer;
    std::map<int, std::set<std::string>> upper;  // to name a layer once, however it is spelt
    for (const DrawingShape& figure : content.shapes) {
        const std::optional<int> pen = PenOf(figure.attributes, mapping);
        if (!pen) continue;
        const std::string name = mapping.penFromLayer ? figure.attributes.layer
                                                      : std::to_string(figure.attributes.colour);
        // The insertion succeeds only for the first spelling of a name under this pen, so "CUT"
        // and a later "Cut" give the single entry "CUT".
        if (upper[*pen].insert(UpperCase(name)).second) sources.names[*pen].push_back(name);
    }
    if (!mapping.penFromLayer) {
        for (auto& [pen, names] : sources.names) {
            // Compared as numbers, because as text "250" would come before "7". The names were
            // made by to_string above, so stoi can read them back.
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return std::stoi(a) < std::stoi(b);
            });
        }
    }
    return sources;
}

std::string LeftOutEntities(const DxfContent& content) {
    std::vector<std::string> items;
    for (const auto& [name, count] : content.leftOut)
        items.push_back(std::to_string(count) + " " + name);
    return JoinedWithCommas(items);
}

std::string HiddenEntities(const DxfContent& content) {
    std::vector<std::string> items;
    for (const auto& [where, count] : content.hidden) {
        const auto& [layer, why] = where;
        // This reason goes into the noun, as in "1 invisible entity on layer 0"; others follow the
        // layer in brackets.
        const bool invisible = why == "invisible";
        const auto entities = static_cast<std::size_t>(count);
        std::string item = invisible ? Counted(entities, "invisible entity", "invisible entities")
                                     : Counted(entities, "entity", "entities");
        item.append(" on layer ").append(layer);
        if (!invisible) item.append(" (").append(why).append(")");
        items.push_back(std::move(item));
    }
    return JoinedWithCommas(items);
}

// The four pointers of the listing must be set, as they are used without a check. The tables show
// all that was read, with remarks on what the selection drops, and the closing lines describe only
// what is handed over.
std::vector<std::string> ListDrawing(const Listing& listing) {
    const DxfContent& whole = *listing.whole;
    const Selection& selection = *listing.selection;
    const MappingOptions& mapping = *listing.mapping;
    std::map<std::string, Tally> layers;
    std::map<int, Tally> colours;
    // Finds or creates the two rows an entity belongs to. The references stay valid while more
    // rows are added, since a std::map does not move its entries.
    auto tally = [&](const Attributes& attributes) -> std::pair<Tally&, Tally&> {
        Tally& layer = layers[UpperCase(attributes.layer)];
        if (layer.name.empty()) layer.name = attributes.layer;
        Tally& colour = colours[attributes.colour];
        colour.name = std::to_string(attributes.colour);
        return {layer, colour};
    };
    for (const DrawingShape& figure : whole.shapes) {
        auto [layer, colour] = tally(figure.attributes);
        const double length = ShapeLength(figure.shape);
        // Each figure is counted once in each table, so the figures and lengths of either table
        // add up to the whole drawing.
        for (Tally* t : {&layer, &colour}) {
            ++t->figures;
            t->length += length;
        }
    }
    for (const DrawingText& text : whole.texts) {
        auto [layer, colour] = tally(text.attributes);
        ++layer.texts;
        ++colour.texts;
    }
    // Layers whose state leaves out what lies on them, or locks it, are listed however
    // little of them is taken.
    for (const auto& [key, state] : whole.layers) {
        // The state is tested before layers[key] creates a row, so an empty layer that is neither
        // off, frozen nor locked stays out of the table.
        if ((state.off || state.frozen || state.locked) && layers[key].name.empty()) {
            layers[key].name = state.name;
        }
    }
    for (const auto& [where, count] : whole.hidden) {
        // A layer whose entities are all hidden gets a row too, with zero figures and texts, so
        // the user can see that it exists.
        Tally& layer = layers[UpperCase(where.first)];
        if (layer.name.empty()) layer.name = where.first;
    }
    auto stateOf = [&](const std::string& key) {
        // The key is the upper-case layer name, so whole.layers has to be keyed the same way for a
        // state to be found.
        const auto state = whole.layers.find(key);
        if (state == whole.layers.end()) return std::string();
        std::string words;
        for (const auto& [on, word] : {std::pair{state->second.off, "off"},
                                       {state->second.frozen, "frozen"},
                                       {state->second.locked, "locked"}}) {
            if (on) words += (words.empty() ? "" : ", ") + std::string(word);
        }
        return words;
    };

    std::vector<std::string> lines;
    // Starts at the length of the heading "LAYER", so that short names do not make the column
    // narrower than its title.
    int nameWidth = 5;
    for (const auto& [key, layer] : layers) {
        nameWidth = std::max(nameWidth, static_cast<int>(layer.name.size()));
    }
    const bool layerPens = mapping.penFromLayer;
    // A row without figures needs no pen, so its cell stays blank; "none" is kept for figures that
    // lack one. The callers compare with that word to decide whether to advise an option.
    auto penCell = [&](const Attributes& attributes, std::size_t figures) -> std::string {
        if (const std::optional<int> pen = PenOf(attributes, mapping)) return std::to_string(*pen);
        return figures == 0 ? "" : "none";
    };
    // Being left out comes before a missing pen: figures that are not handed over need no pen, so
    // no advice is given for them.
    auto remark = [&](bool selected, const char* option, bool needsPen, const std::string& name) {
        if (!selected) return std::string("left out (") + option + ")";
        if (needsPen) {
            return std::string(layerPens ? "give --layer-pen " : "give --colour-pen ") + name +
                   "=PEN";
        }
        return std::string();
    };

    lines.push_back("layers:");
    std::vector<int> layerWidths = {-nameWidth, 7, 11, 5};
    std::vector<std::string> heading = {"LAYER", "FIGURES", "LENGTH", "TEXTS"};
    // The pen column stands in the table whose names give the pens. Widths, heading and cells must
    // all take it at index 1, or the columns would shift against each other.
    if (layerPens) {
        layerWidths.insert(layerWidths.begin() + 1, -4);
        heading.insert(heading.begin() + 1, "PEN");
    }
    lines.push_back(Row(heading, layerWidths));
    const std::string depthLayer = UpperCase(mapping.depthLayer);
    for (const auto& [key, layer] : layers) {
        const bool selected = selection.layers.empty() || selection.layers.count(key) > 0;
        // Made only to ask PenOf for the pen of this layer, which happens only when layers give
        // the pens.
        const Attributes attributes{layer.name, 7, ""};
        std::vector<std::string> cells = {layer.name, std::to_string(layer.figures),
                                          LengthText(layer.length), std::to_string(layer.texts)};
        bool needsPen = false;
        if (layerPens) {
            cells.insert(cells.begin() + 1, penCell(attributes, layer.figures));
            needsPen = cells[1] == "none";
        }
        std::string note;
        // ApplySelection keeps the texts of this layer in any case, so the usual "left out" remark
        // would be untrue here. When the layer is not selected, only its figures go.
        if (key == depthLayer) {
            // Its notes are handed over whatever is selected.
            note = selected ? "depth notes" : "depth notes only (--layers)";
        } else {
            note = remark(selected, "--layers", needsPen, layer.name);
        }
        // The state comes first, as in "locked; left out (--layers)".
        if (const std::string state = stateOf(key); !state.empty()) {
            note = state + (note.empty() ? "" : "; " + note);
        }
        cells.push_back(note);
        // The remark has no heading, so its width is added for this one row and taken off again;
        // otherwise the widths would grow with each layer.
        layerWidths.push_back(0);
        lines.push_back(Row(cells, layerWidths));
        layerWidths.pop_back();
    }

    lines.push_back("colours:");
    std::vector<int> colourWidths = {-6, 7, 11, 5};
    heading = {"COLOUR", "FIGURES", "LENGTH", "TEXTS"};
    if (!layerPens) {
        colourWidths.insert(colourWidths.begin() + 1, -4);
        heading.insert(heading.begin() + 1, "PEN");
    }
    lines.push_back(Row(heading, colourWidths));
    for (const auto& [number, colour] : colours) {
        const bool selected = selection.colours.empty() || selection.colours.count(number) > 0;
        // The counterpart of the layer rows: the layer is blank because PenOf is asked here only
        // when colours give the pens.
        const Attributes attributes{"", number, ""};
        std::vector<std::string> cells = {colour.name, std::to_string(colour.figures),
                                          LengthText(colour.length), std::to_string(colour.texts)};
        bool needsPen = false;
        if (!layerPens) {
            cells.insert(cells.begin() + 1, penCell(attributes, colour.figures));
            needsPen = cells[1] == "none";
        }
        cells.push_back(remark(selected, "--colours", needsPen, colour.name));
        colourWidths.push_back(0);
        lines.push_back(Row(cells, colourWidths));
        colourWidths.pop_back();
    }

    if (!whole.leftOut.empty()) lines.push_back("left out of the path: " + LeftOutEntities(whole));
    if (!whole.hidden.empty()) {
        lines.push_back("left out as hidden in the drawing: " + HiddenEntities(whole) +
                        " (--take-hidden takes them)");
    }
    for (const std::string& refusal : whole.refusals) lines.push_back("not taken: " + refusal);
    for (const std::string& sentence : listing.leftOut) lines.push_back(sentence);

    // From here on the totals come from the selected content, while contours and elements are the
    // caller's counts of what is written.
    const DxfContent& selected = *listing.selected;
    double length = 0;
    for (const DrawingShape& figure : selected.shapes) length += ShapeLength(figure.shape);
    std::string handedOver =
        "handed over: " + Counted(selected.shapes.size(), "figure", "figures") + " (" +
        LengthText(length) + ") and " + Counted(selected.texts.size(), "text", "texts") +
        "; kopa-host writes " + Counted(listing.contours, "contour", "contours") + ", " +
        Counted(listing.elements, "element", "elements");
    // Exactly as many elements as the limit still fit; one more brings the advice to select fewer.
    if (listing.elements > listing.elementLimit) {
        handedOver += ", more than the " + std::to_string(listing.elementLimit) +
                      " kopa takes: select fewer with --layers or --colours";
    } else {
        handedOver += " of the " + std::to_string(listing.elementLimit) + " kopa takes";
    }
    lines.push_back(handedOver);
    for (const std::string& text : listing.information) lines.push_back(text);
    for (const std::string& problem : listing.problems) lines.push_back("to mend: " + problem);
    for (const std::string& advice : listing.sectionAdvice) lines.push_back("to mend: " + advice);
    return lines;
}

}  // namespace kopa::tools
