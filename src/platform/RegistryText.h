// The settings store as text in the .reg style ("REGEDIT4", then "[HKEY_CURRENT_USER\Key]" lines,
// "Name"="text", "Name"=dword:0000000a, "Name"=hex:01,02 and @ for the unnamed value), so that
// users can read, back up, edit and restore their settings.
//
// Quoted texts escape "\" and the double quote as \\ and \", and a control byte as \xHH. A text
// value that is not printable UTF-8 (an enciphered password) is written as hex(1):.. with its
// bytes. On import, "[-Key]" deletes a key and "Name"=- deletes a value.
#pragma once

#include "platform/Registry.h"

#include <string>

namespace korv {

// The whole store: both hives, every key (empty ones too), sub-keys and values in name order.
std::string ExportRegistryText(Registry& store);

// Reads such a text back into the store, merging as users of .reg files expect: a key line
// creates its key, a value line replaces that one value; other values and keys stay. Only
// "[-Key]" deletes a key (with its sub-keys) and only "Name"=- deletes a value. All or nothing: a
// text with any bad line changes nothing and `error` says "line N: ..." for the first one.
bool ImportRegistryText(Registry& store, const std::string& text, std::string* error);

// The same through a file; "-" names standard output or input. The exported file is created
// readable by its owner only.
bool ExportSettingsFile(Registry& store, const std::string& path, std::string* error);
bool ImportSettingsFile(Registry& store, const std::string& path, std::string* error);

} // namespace korv
