/*
 * Holds the installed host, which is not owned; nullptr until one is set.
 */
#include "edit/CommandHost.h"

namespace korv {

namespace {

CommandHost* g_host = nullptr;

} // namespace

CommandHost* CurrentCommandHost() {
    return g_host;
}

void SetCommandHost(CommandHost* host) {
    g_host = host;
}

} // namespace korv
