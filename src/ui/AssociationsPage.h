// The "File Associations" page of the Preferences: every extension of the syntax definitions with
// the program that opens it, ticked where that is the editor; confirming asks before associating
// or unassociating and lists what could not be changed.
#pragma once

#include "platform/AssociationChanges.h"
#include "platform/FileAssociations.h"

#include <QWidget>
#include <memory>
#include <vector>

class QTreeWidget;

namespace korv {

class AssociationsPage : public QWidget {
    Q_OBJECT
public:
    // `associations`: nullptr for the editor's own (its program, its name, the program's store).
    explicit AssociationsPage(QWidget* parent = nullptr,
                              std::unique_ptr<FileAssociations> associations = nullptr);
    ~AssociationsPage() override;

    // The editor's own associations object.
    static std::unique_ptr<FileAssociations> EditorAssociations();

    QTreeWidget* List() const { return m_list; }
    const std::vector<AssociationRow>& Rows() const { return m_rows; }
    void SetTicked(int row, bool ticked);
    // The sheet's OK: asks when something changed and carries it out. False when the user did
    // not answer Yes (the sheet then stays open on this page).
    bool Confirm();
    // Reads the associations (again) and shows them; done when the page is first shown.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
    std::unique_ptr<FileAssociations> m_associations;
    std::vector<AssociationRow> m_rows;
    QTreeWidget* m_list;
};

} // namespace korv
