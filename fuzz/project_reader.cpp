// A project file as found on disk, XML or the old binary form: reading never crashes or runs
// away, and a project that loads is saved to text that loads again with the same commands,
// variables, configurations and tags settings.
#include "FuzzInput.h"

#include "project/CProjectDoc.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    // A folder that does not exist: the ".bak" copy of a binary file is never made.
    const std::string path = "/nonexistent-korv-fuzz/Fuzz.prj";
    korv::CProjectDoc::LoadOptions options;
    options.report = false;
    korv::CProjectDoc doc;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (doc.LoadBytes(bytes, path, options) != korv::CProjectDoc::LoadStatus::Loaded)
        return 0;
    Check(doc.tree != nullptr);
    const std::string xml = doc.ToXml();
    korv::CProjectDoc again;
    Check(again.LoadBytes(xml, path, options) == korv::CProjectDoc::LoadStatus::Loaded);
    Check(again.commands == doc.commands);
    Check(again.environment == doc.environment);
    Check(again.configurations == doc.configurations);
    Check(again.activeConfiguration == doc.activeConfiguration);
    Check(again.tags == doc.tags);
    Check(again.workspace == doc.workspace);
    return 0;
}
