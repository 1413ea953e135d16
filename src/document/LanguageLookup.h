// Finds the language a file name calls for (the language collection implements it), so that a
// document without a language can take one when preferences change.
#pragma once

#include <string>

namespace korv {

class CLanguage;

class LanguageLookup {
public:
    virtual ~LanguageLookup() = default;
    // nullptr when no language fits.
    virtual const CLanguage* LanguageForFile(const std::string& path) = 0;
};

} // namespace korv
