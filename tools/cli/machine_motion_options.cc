/*
 * Builds the usage rows for the machine's motion, each tying an option to the MachineMotion field
 * it fills. When an option is read, its action parses the text and either stores the number or
 * returns a refusal.
 */
#include "cli/machine_motion_options.h"

#include <string>

#include "text/wording.h"

namespace kopa::tools {

namespace {

// Spelling and wording are copied into the action, which outlives this call, but value is held by
// reference: the MachineMotion must live until parsing is over.
TableOption PositiveNumber(const std::string& spelling, const std::string& what, double& value) {
    return Valued(spelling,
                  [spelling, what,
                   &value](const std::optional<std::string>& text) -> std::optional<std::string> {
                      const auto number = text ? ParseDecimalNumber(*text) : std::nullopt;
                      // Zero and negative numbers parse, so they are turned down here; a refusal
                      // leaves value as it was.
                      if (!number || !(*number > 0)) {
                          return spelling + " needs " + what + ", a decimal number above 0";
                      }
                      value = *number;
                      return std::nullopt;
                  });
}

std::string Default(double value) { return "(default " + Millimetres(value, 0) + ")"; }

}  // namespace

std::vector<UsageRow> MachineMotionRows(MachineMotion& machine) {
    return {
        {"--rapid-rate MM/MIN",
         {"the machine's rapid rate for the machining time, also its",
          "highest feed " + Default(kDefaultRapidRate)},
         {PositiveNumber("--rapid-rate", "a speed in millimetres a minute", machine.rapidRate)}},
        {"--acceleration MM/S2",
         {"the machine's acceleration " + Default(kDefaultAcceleration)},
         {PositiveNumber("--acceleration", "an acceleration in millimetres a second squared",
                         machine.acceleration)}},
        {"--junction-deviation MM",
         {"how far a corner may be rounded at its speed, as Grbl reckons it",
          "(default " + Millimetres(kDefaultJunctionDeviation, 2) + ")"},
         {PositiveNumber("--junction-deviation", "a length in millimetres",
                         machine.junctionDeviation)}},
    };
}

}  // namespace kopa::tools
