/*
 * Holds the process-wide command host pointer and the installed search operations, which stay
 * default-constructed, with empty functions, until SetSearchOperations moves a set in.
 */
#include "view/CommandHost.h"
#include "view/CommandSearch.h"

namespace korv {

namespace {

CommandHost* g_host = nullptr;

SearchOperations& Operations() {
    static SearchOperations operations;
    return operations;
}

} // namespace

CommandHost* CurrentCommandHost() {
    return g_host;
}

void SetCommandHost(CommandHost* host) {
    g_host = host;
}

const SearchOperations& CurrentSearchOperations() {
    return Operations();
}

void SetSearchOperations(SearchOperations operations) {
    Operations() = std::move(operations);
}

} // namespace korv
