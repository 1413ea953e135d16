/*
 * Fills the Open dialog's type list from the languages' filter and picks the starting type. It
 * tries the label stored in the settings, then the active language's "<Name> files" filter, then
 * the first one ending "(*)". Labels, not whole filters, are stored and matched, so a remembered
 * choice still finds its type after that language's patterns change. RememberFileType writes the
 * label back.
 */
#include "ui/OpenFileDialog.h"

#include "platform/Registry.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguage.h"
#include "ui/SaveAsDialog.h"

namespace korv {
namespace {

constexpr char kFileTypeValue[] = "Extention"; // spelled as the settings have always had it

// The filter whose label is `label`; empty when there is none.
QString FilterNamed(const QStringList& filters, const QString& label) {
    // Compared without case; the first filter with a matching label wins.
    for (const QString& filter : filters)
        if (FilterLabel(filter).compare(label, Qt::CaseInsensitive) == 0)
            return filter;
    return {};
}

} // namespace

QString FilterLabel(const QString& nameFilter) {
    const int open = nameFilter.indexOf('(');
    return (open >= 0 ? nameFilter.left(open) : nameFilter).trimmed();
}

QString DefaultFileType(const QStringList& filters, const CLanguage* language) {
    if (language) {
        const QString own = FilterNamed(filters, QString::fromStdString(language->Name() + " files"));
        if (!own.isEmpty())
            return own;
    }
    // The first filter ending in "(*)" is taken.
    for (const QString& entry : filters)
        if (entry.endsWith("(*)"))
            return entry;
    return {};
}

OpenFileDialog::OpenFileDialog(const std::string& filter, const CLanguage* active, QWidget* parent)
    : QFileDialog(parent, "Open") {
    setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = QtNameFilters(filter);
    setNameFilters(filters);

    QString chosen;
    std::string remembered;
    // A stored label that no longer names any filter gives an empty string, so the default is used
    // instead.
    if (AppRegistry().ReadText(RegistryHive::CurrentUser, kFileOpenKey, kFileTypeValue, remembered))
        chosen = FilterNamed(filters, QString::fromStdString(remembered));
    if (chosen.isEmpty())
        chosen = DefaultFileType(filters, active);
    // When nothing matched, the dialog keeps Qt's own starting filter.
    if (!chosen.isEmpty())
        selectNameFilter(chosen);
}

void OpenFileDialog::RememberFileType() {
    const QString label = FilterLabel(selectedNameFilter());
    // An empty label writes nothing, so the stored choice stays.
    if (!label.isEmpty())
        AppRegistry().WriteText(RegistryHive::CurrentUser, kFileOpenKey, kFileTypeValue, label.toStdString());
}

} // namespace korv
