/*
 * Gives out a document's one engine from a map of weak pointers keyed by the document's address,
 * making a new engine when the last one has gone; expired entries are dropped on each call.
 */
#include "view/SharedColouring.h"

#include "syntax/ColouringEngine.h"

#include <map>

namespace korv {

std::shared_ptr<ColouringEngine> SharedColouringEngine(CTextDoc& doc) {
    // Documents and views live on the main thread only.
    static std::map<CTextDoc*, std::weak_ptr<ColouringEngine>> engines;
    for (auto it = engines.begin(); it != engines.end();) {
        if (it->second.expired())
            it = engines.erase(it);
        else
            ++it;
    }
    std::weak_ptr<ColouringEngine>& slot = engines[&doc];
    if (auto engine = slot.lock())
        return engine;
    auto engine = std::make_shared<ColouringEngine>(doc);
    slot = engine;
    return engine;
}

} // namespace korv
