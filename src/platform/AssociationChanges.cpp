/*
 * Builds the rows of the association page, turns the user's ticks into a plan with the question
 * that confirms it, and carries the plan out through FileAssociations. PlanAssociations compares
 * each row's earlier tick with the new one and holds back a removal while another ticked extension
 * keeps the same MIME type. ApplyAssociations looks up each added extension's description in the
 * rows it is given.
 */
#include "platform/AssociationChanges.h"

#include "platform/FileAssociations.h"
#include "platform/Format.h"

#include <algorithm>
#include <set>

namespace korv {

namespace {

// " (its file type text/x-c++src is also that of .cc, .cxx)" for the sharers not in `changing`.
std::string SharedNote(const FileAssociations& associations, const std::string& extension,
                       const std::vector<std::string>& changing) {
    std::string others;
    const std::string type = associations.TypeFor(extension);
    // Only sharers already in `changing` with the same type are left out: with .cpp and .cc both
    // changing and .cxx sharing their type, the note names .cxx alone.
    for (const std::string& name : associations.SharingType(extension)) {
        // Listed in the question already (the system's pattern may differ in case: "makefile").
        if (std::any_of(changing.begin(), changing.end(), [&](const std::string& item) {
                return SameFileName(item, name) && associations.TypeFor(item) == type;
            }))
            continue;
        others += (others.empty() ? "" : ", ") + name;
    }
    if (others.empty())
        return "";
    return StrFormat(" (its file type %s is also that of %s, which change with it)", type.c_str(),
                     others.c_str());
}

} // namespace

std::vector<AssociationRow>
AssociationRows(const FileAssociations& associations,
                const std::vector<std::pair<std::string, std::string>>& extensions) {
    std::vector<AssociationRow> rows;
    std::set<std::string> seen;
    for (const auto& [extension, language] : extensions) {
        // Empty extensions are skipped, and a repeated extension keeps the description of the
        // first language that named it.
        if (extension.empty() || !seen.insert(extension).second)
            continue;
        AssociationRow row;
        row.extension = extension;
        row.description = language + " file";
        row.program = associations.Read(extension).program;
        // A row is ticked only when the program that opens it now is exactly the editor's name.
        row.ticked = row.program == associations.AppName();
        rows.push_back(row);
    }
    return rows;
}

std::string AssociationLine(const AssociationRow& row) {
    return StrFormat("%s\t%s", row.extension.c_str(), row.program.c_str());
}

AssociationPlan PlanAssociations(const FileAssociations& associations,
                                 const std::vector<AssociationRow>& rows, const std::vector<bool>& ticked) {
    AssociationPlan plan;
    // The types still associated after the change: every ticked row keeps its type, whether it was
    // ticked before or just now.
    std::set<std::string> keptTypes;
    // Both loops stop at the shorter of `rows` and `ticked`, so rows without a tick stay as they
    // are.
    for (size_t i = 0; i < rows.size() && i < ticked.size(); ++i)
        if (ticked[i])
            keptTypes.insert(associations.TypeFor(rows[i].extension));
    for (size_t i = 0; i < rows.size() && i < ticked.size(); ++i) {
        const AssociationRow& row = rows[i];
        if (ticked[i] && !row.ticked)
            plan.add.push_back(row.extension);
        else if (!ticked[i] && row.ticked && !keptTypes.count(associations.TypeFor(row.extension)))
            plan.remove.push_back(row.extension);
    }
    // No change means an empty question, which tells the caller there is nothing to confirm.
    if (plan.add.empty() && plan.remove.empty())
        return plan;
    std::vector<std::string> changing = plan.add;
    changing.insert(changing.end(), plan.remove.begin(), plan.remove.end());
    std::string addList, removeList;
    for (const std::string& extension : plan.add) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const AssociationRow& r) { return r.extension == extension; });
        // Each added extension came from `rows`, so the search finds it; a program that opens it
        // now is named in the line.
        std::string line = row->program.empty() ? "  " + extension
                                                : StrFormat("  %s (already associated with '%s')",
                                                            extension.c_str(), row->program.c_str());
        line += SharedNote(associations, extension, changing);
        addList += (addList.empty() ? "" : "\n") + line;
    }
    for (const std::string& extension : plan.remove)
        removeList += (removeList.empty() ? "" : "\n") + ("  " + extension) +
                      SharedNote(associations, extension, changing);
    const char* app = associations.AppName().c_str();
    // Additions lead the question and removals follow; with removals only, the question asks about
    // them alone.
    if (!plan.add.empty()) {
        plan.question = StrFormat("Add the following associations to '%s'?\n\n%s", app, addList.c_str());
        if (!plan.remove.empty())
            plan.question += "\n\nand remove these associations?\n\n" + removeList;
    } else {
        plan.question = StrFormat("Remove the following associations from '%s'?\n\n", app) + removeList;
    }
    return plan;
}

std::vector<std::string> ApplyAssociations(FileAssociations& associations, const AssociationPlan& plan,
                                           const std::vector<AssociationRow>& rows) {
    std::vector<std::string> failed;
    // Removals run first; each failure becomes a line "  .ext: reason", and the remaining
    // extensions are still tried.
    for (const std::string& extension : plan.remove) {
        std::string error;
        if (!associations.Remove(extension, error))
            failed.push_back(StrFormat("  %s: %s", extension.c_str(), error.c_str()));
    }
    for (const std::string& extension : plan.add) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const AssociationRow& r) { return r.extension == extension; });
        std::string error;
        // The row's description names a file type made for the extension; one not among the rows
        // gets "<extension> file".
        if (!associations.Add(extension, row == rows.end() ? extension + " file" : row->description, error))
            failed.push_back(StrFormat("  %s: %s", extension.c_str(), error.c_str()));
    }
    return failed;
}

} // namespace korv
