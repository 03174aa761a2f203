/*
 * Keeps the entity names in two ordered lists and joins them, with the framing records, into one
 * set for lookup.
 */
#include "kopa_host/dxf/taken_entities.h"

namespace kopa::tools {

const std::vector<std::string>& CutFigureEntities() {
    static const std::vector<std::string> figures = {"LINE",   "ARC",        "CIRCLE",   "ELLIPSE",
                                                     "SPLINE", "LWPOLYLINE", "POLYLINE", "INSERT"};
    return figures;
}

const std::vector<std::string>& TextEntities() {
    static const std::vector<std::string> texts = {"TEXT", "MTEXT"};
    return texts;
}

const std::set<std::string>& TakenRecords() {
    // Built once, on the first call, from the two lists above, so a name added to either is taken
    // here too. The returned references stay valid until the program ends.
    static const std::set<std::string> records = [] {
        std::set<std::string> all(CutFigureEntities().begin(), CutFigureEntities().end());
        all.insert(TextEntities().begin(), TextEntities().end());
        all.insert({"VERTEX", "SEQEND", "ATTRIB", "BLOCK", "ENDBLK", "ENDSEC", "EOF"});
        return all;
    }();
    return records;
}

}  // namespace kopa::tools
