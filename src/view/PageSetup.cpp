/*
 * Loads and saves the page-setup record in the settings store, and turns margins into text and
 * back without regard to the locale. A table of pointers to members lets Load and Save handle the
 * four margins by name in one loop. Load checks all four before it takes any, and Save writes
 * everything in one store transaction.
 */
#include "view/PageSetup.h"

#include "platform/Registry.h"
#include "platform/RegistryKey.h"
#include "settings/SettingsKeys.h"

#include <charconv>
#include <cmath>

namespace korv {

namespace {

struct MarginName {
    const char* name;
    double PageSetup::*field;
};

constexpr MarginName kMargins[] = {{"Left", &PageSetup::left},
                                   {"Top", &PageSetup::top},
                                   {"Right", &PageSetup::right},
                                   {"Bottom", &PageSetup::bottom}};

} // namespace

std::string FormatMargin(double value) {
    // to_chars never looks at the locale: "%g" through snprintf would write "0,5" on a German
    // desktop, and a reader in the C locale would take that for 0.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

bool ParseMargin(const std::string& text, double& out) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    std::string number = text.substr(first, last - first + 1);
    for (char& c : number)
        if (c == ',')
            c = '.';
    const char* begin = number.data();
    // from_chars takes no leading plus sign, so it is skipped here; " 0,5 " reads as 0.5.
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto result = std::from_chars(begin, number.data() + number.size(), value);
    // Trailing characters make the text invalid, so "0.5cm" is refused. 1e400 fails the error
    // check, and "inf" parses but fails the finiteness check.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

void PageSetup::Load(Registry& store, const std::string& keyPath) {
    const RegistryKey key(store, keyPath);
    key.ReadText("Header", header);
    key.ReadText("Footer", footer);
    const RegistryKey margins = key.SubKey("Margins");
    double read[4];
    bool all = true;
    // The loop stops at the first margin that is missing, unreadable or negative, and the values
    // read so far are dropped, so stored margins never mix with the current ones.
    for (int i = 0; i < 4 && all; ++i) {
        std::string text;
        all = margins.ReadText(kMargins[i].name, text) && ParseMargin(text, read[i]) && read[i] >= 0;
    }
    if (all)
        for (int i = 0; i < 4; ++i)
            this->*kMargins[i].field = read[i];
    margins.ReadInt("UnitsOfMeasurement", units);
}

bool PageSetup::Save(Registry& store, const std::string& keyPath) const {
    const RegistryKey key(store, keyPath);
    const RegistryKey margins = key.SubKey("Margins");
    // The chain of && stops at the first failed write, and that false becomes the result.
    return store.RunInTransaction([&] {
        bool ok = key.WriteText("Header", header) && key.WriteText("Footer", footer);
        for (const MarginName& margin : kMargins)
            ok = ok && margins.WriteText(margin.name, FormatMargin(this->*margin.field));
        return ok && margins.WriteInt("UnitsOfMeasurement", units);
    });
}

void PageSetup::Load() {
    Load(AppRegistry(), kPageSetupKey);
}

bool PageSetup::Save() const {
    return Save(AppRegistry(), kPageSetupKey);
}

// The record is built with the defaults on first use; it holds stored values only once Load has
// been called.
PageSetup& AppPageSetup() {
    static PageSetup setup;
    return setup;
}

} // namespace korv
