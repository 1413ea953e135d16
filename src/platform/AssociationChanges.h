// The "File Associations" page's work: the list of extensions with the program that opens each
// and a tick where it is the editor, the question that confirms a change, and carrying it out.
#pragma once

#include <string>
#include <vector>

namespace korv {

class FileAssociations;

struct AssociationRow {
    std::string extension;   // ".c", or a whole file name ("Makefile")
    std::string description; // what a type made for it is called: "C source file"
    std::string program;     // the program that opens it now; "" when none
    bool ticked = false;     // the editor opens it
};

// One row for each extension (the first language to name it describes it), in the order given.
// `extensions` pairs each extension with its language's name.
std::vector<AssociationRow>
AssociationRows(const FileAssociations& associations,
                const std::vector<std::pair<std::string, std::string>>& extensions);
// "%s\t%s": the extension and the program.
std::string AssociationLine(const AssociationRow& row);

struct AssociationPlan {
    std::vector<std::string> add;    // extensions to associate
    std::vector<std::string> remove; // extensions whose association goes
    std::string question;            // "" when nothing changes
};

// What the ticks `ticked` (one per row) change, and the question that asks for it. A line of the
// question names the other extensions that share the extension's MIME type, as they change with
// it. An unticked extension whose type stays associated through another ticked one is not
// removed.
AssociationPlan PlanAssociations(const FileAssociations& associations,
                                 const std::vector<AssociationRow>& rows, const std::vector<bool>& ticked);
// Carries the plan out; answers a line ("  .c: why") for each extension that failed.
std::vector<std::string> ApplyAssociations(FileAssociations& associations, const AssociationPlan& plan,
                                           const std::vector<AssociationRow>& rows);

} // namespace korv
