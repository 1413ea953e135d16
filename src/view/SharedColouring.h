// One colouring engine per document, shared by all of the document's views: the engine keeps the
// document's cache of known line states, and two engines on one document would each miss the
// other's edits. The engine lives while any view holds it.
#pragma once

#include <memory>

namespace korv {

class CTextDoc;
class ColouringEngine;

std::shared_ptr<ColouringEngine> SharedColouringEngine(CTextDoc& doc);

} // namespace korv
