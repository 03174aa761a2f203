/*
 * Checks that each dialect's name leads back to its own traits, that lookup minds case and refuses
 * an empty name, and how the names are joined.
 */
#include "machines/machine_dialect.h"

#include <gtest/gtest.h>

namespace kopa::tools {
namespace {

TEST(MachineDialect, EveryDialectIsFoundByItsOwnNameAlone) {
    for (const DialectTraits& traits : AllDialects()) {
        ASSERT_EQ(DialectNamed(traits.name), traits.dialect) << traits.name;
        EXPECT_EQ(TraitsOf(traits.dialect).name, traits.name);
    }
    EXPECT_EQ(DialectNamed("GRBL"), std::nullopt);
    EXPECT_EQ(DialectNamed(""), std::nullopt);
    EXPECT_EQ(DialectNamesInWords(), "grbl, linuxcnc, mach3, fanuc, laser or plasma");
}

}  // namespace
}  // namespace kopa::tools
