// Registers the Qt environment of this test program.
#include "app/AppTestSupport.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new korv::test::QtEnvironment);

} // namespace
