// The page-setup record of printing: the header and footer templates and the page margins, one
// for the program, kept in the settings store under "Settings\\Page setup".
#pragma once

#include <string>

namespace korv {

class Registry;

struct PageSetup {
    std::string header = "%c%f";
    std::string footer = "%cPage %n";
    double left = 0.5;
    double top = 0.5;
    double right = 0.5;
    double bottom = 0.5;
    // 0: the margins are in inches; any other value: centimetres.
    int units = 0;

    bool operator==(const PageSetup&) const = default;

    double InchesOf(double margin) const { return units == 0 ? margin : margin / 2.54; }

    // Replaces a field only when its value exists and reads; the four margins are taken only when
    // all four exist and are numbers of zero or more.
    void Load(Registry& store, const std::string& keyPath);
    // Writes every field as one transaction; false (nothing changed) when the store failed.
    bool Save(Registry& store, const std::string& keyPath) const;
    // The program's store.
    void Load();
    bool Save() const;
};

// A margin as stored: "%g" in the C locale, whatever the desktop's language ("0.5", never "0,5").
std::string FormatMargin(double value);
// Reads a stored margin: a decimal number in the C locale, a "," taken for the decimal point (as
// a desktop whose language writes "0,5" may have stored it); blanks around it are allowed. False
// for anything else, and for a value that is not finite.
bool ParseMargin(const std::string& text, double& out);

// The single record of the program (main thread).
PageSetup& AppPageSetup();

} // namespace korv
