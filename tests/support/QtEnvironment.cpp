// Registers the Qt environment of the Qt test programs (each links this once).
#include "support/QtEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new korv::test::QtEnvironment);

} // namespace
