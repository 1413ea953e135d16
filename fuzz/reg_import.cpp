// Settings text from outside: the importer must never crash, and whatever it accepts must come
// back out of an export unchanged (export -> import -> export is stable).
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
    static std::unique_ptr<korv::Registry> store = korv::Registry::OpenInMemory();
    if (!store)
        std::abort();
    Clear(*store);
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!korv::ImportRegistryText(*store, text, &error)) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    std::string exported = korv::ExportRegistryText(*store);
    auto copy = korv::Registry::OpenInMemory();
    if (!korv::ImportRegistryText(*copy, exported, &error) || korv::ExportRegistryText(*copy) != exported)
        std::abort();
    return 0;
}
