#include "kopa_host/dxf/taken_entities.h"

namespace kopa::tools {

const std::vector<std::string>& TakenFigureEntities() {
    static const std::vector<std::string> figures = {"LINE",   "ARC",        "CIRCLE",   "ELLIPSE",
                                                     "SPLINE", "LWPOLYLINE", "POLYLINE", "TEXT",
                                                     "MTEXT",  "INSERT"};
    return figures;
}

const std::set<std::string>& TakenRecords() {
    static const std::set<std::string> records = [] {
        std::set<std::string> all(TakenFigureEntities().begin(), TakenFigureEntities().end());
        all.insert({"VERTEX", "SEQEND", "ATTRIB", "BLOCK", "ENDBLK", "ENDSEC", "EOF"});
        return all;
    }();
    return records;
}

}  // namespace kopa::tools
