// The command palette: a small dialog listing every command by name, prompt and key, narrowed
// as the user types, that hands back the one chosen (Enter or a double click).
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;
class QTreeWidget;

namespace korv {

struct PaletteEntry {
    QString name;
    QString prompt;
    QString keys;
    // A command that cannot run now (no document) is listed greyed and cannot be chosen.
    bool enabled = true;
    std::function<void()> run;
};

class CommandPalette : public QDialog {
    Q_OBJECT
public:
    CommandPalette(std::vector<PaletteEntry> entries, QWidget* parent = nullptr);

    // Every word of the filter is part of the name or of the prompt, whatever the case; an empty
    // filter matches everything.
    static bool Matches(const PaletteEntry& entry, const QString& filter);

    QLineEdit* FilterBox() const { return m_filter; }
    QTreeWidget* List() const { return m_list; }
    // The names listed for the current filter, in order.
    QStringList ShownNames() const;
    // The entry chosen when the dialog was accepted; nullptr otherwise.
    const PaletteEntry* Chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter(const QString& filter);
    void ChooseCurrent();

    std::vector<PaletteEntry> m_entries;
    const PaletteEntry* m_chosen = nullptr;
    QLineEdit* m_filter;
    QTreeWidget* m_list;
};

} // namespace korv
