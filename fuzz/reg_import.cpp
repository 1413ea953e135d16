// Settings text from outside: the importer must never crash, and whatever it accepts must come
// back out of an export unchanged (export -> import -> export is stable).
#include "FuzzInput.h"

#include "platform/Registry.h"
#include "platform/RegistryText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Clear(korv::Registry& store) {
    for (korv::RegistryHive hive : {korv::RegistryHive::CurrentUser, korv::RegistryHive::ClassesRoot}) {
        for (const std::string& name : store.SubKeyNames(hive, ""))
            store.DeleteKey(hive, name);
        for (const korv::RegistryValue& value : store.Values(hive, ""))
            store.DeleteValue(hive, "", value.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korv::fuzz::Check;
    static std::unique_ptr<korv::Registry> store = korv::Registry::OpenInMemory();
    Check(store != nullptr);
    Clear(*store);
    std::string text(korv::fuzz::AsText(data, size));
    std::string error;
    if (!korv::ImportRegistryText(*store, text, &error)) {
        Check(!error.empty()); // a refusal always says why
        return 0;
    }
    std::string exported = korv::ExportRegistryText(*store);
    auto copy = korv::Registry::OpenInMemory();
    Check(korv::ImportRegistryText(*copy, exported, &error) && korv::ExportRegistryText(*copy) == exported);
    return 0;
}
