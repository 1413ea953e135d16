/*
 * Builds the Preferences dialog as one tab per entry of a static page table, binding each control
 * to a named stored value through FindField. The dialog edits a working copy, m_work, made from
 * the preferences passed in; every control writes straight into it, and only Apply copies it back.
 * Some pages get extra rows after their table controls: font buttons, the print style, the colour
 * item editor with its schemes, the associations page. m_controls maps value names to their
 * widgets for ControlFor, and the index of the active tab is stored across runs.
 */
#include "ui/PreferencesSheet.h"

#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "settings/ColourItem.h"
#include "settings/SettingsKeys.h"
#include "syntax/CLanguage.h"
#include "syntax/CLanguages.h"
#include "ui/AssociationsPage.h"
#include "ui/BatchMode.h"
#include "ui/Cp1252.h"
#include "ui/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korv {
namespace {

// Value name under kPrefsDialogKey that holds the index of the tab last shown.
constexpr char kActivePageValue[] = "Active page";

// One control of a page, bound to a stored value by its name.
struct ControlSpec {
    // The value name: FindField resolves it, and m_controls and EditedValueNames use it as the
    // key.
    const char* name;
    const char* label;
    // Spin box range; flags, texts and lists with choices ignore it.
    int min = 0;
    int max = 0;
    const char* choices = nullptr; // "A|B|C": a list for a number 0, 1, 2...
    bool character = false;        // a character shown for an invisible
    // The setting of a feature that arrives in a later version: kept, but greyed out.
    bool later = false;
};

// A tab: its title, which BuildPage and the page-specific extras match by string, and its controls
// in row order.
struct PageSpec {
    const char* title;
    std::vector<ControlSpec> controls;
    // Said at the top of a page whose settings (or some of them) wait for a later version. Every
    // control of such a page is greyed out unless it is marked otherwise.
    const char* later = nullptr;
    // allLater greys every input widget on the page, extra rows included; without it only controls
    // marked later are greyed, while the note still shows.
    bool allLater = false;
};

// Built once on first call; tab order follows this list. A page with no controls, such as File
// Associations, is filled by BuildPage's title checks.
const std::vector<PageSpec>& PageSpecs() {
    static const std::vector<PageSpec> pages = {
        {"General",
         {{"AutoReloadFiles", "Reload files changed by other programs &automatically"},
          {"SingleInstance", "Run a &single Korvanel: a second start hands its files over"},
          {"ReloadLastProject", "Reopen the last &project at start-up", 0, 0, nullptr, false, true},
          {"ReloadFtpFiles", "Reopen files opened over &FTP", 0, 0, nullptr, false, true},
          {"ProjectAutosort", "Keep project items &sorted", 0, 0, nullptr, false, true},
          {"DisplayFullPath", "Show the &full path of documents in titles"}},
         "Projects and FTP arrive in a later version: their settings are greyed out until then."},
        {"Files",
         {{"MRUs", "&Recent files in the File menu:", 0, 16},
          {"FileListSize", "Files kept in the file &history:", 0, 100000},
          {"File open action", "When a file was last edited with other settings:", 0, 2,
           "Ask|Ignore the remembered settings|Use the remembered settings"}}},
        {"File Associations", {}},
        {"Saving",
         {{"Backup", "Make a &backup when saving"},
          {"BackupPrefix", "Backup name &prefix:"},
          {"BackupSuffix", "Backup name &suffix:"},
          {"BackupDir", "Backup &folder (empty: the file's own):"},
          {"AutoSave", "Save changes &automatically to an autosave file"},
          {"AutoSaveInt", "Autosave &interval (seconds):", 1, 86400},
          {"AutoSaveIdlePer", "Wait for this many seconds &without input:", 0, 3600}}},
        {"View",
         {{"SelMargin", "Show the &selection margin"},
          {"LineNrs", "Show &line numbers"},
          {"ShowInvisibles", "Show &invisible characters"},
          {"Highlight Find Text", "&Highlight found text"}}},
        {"Style",
         {{"Control bar caption", "Docking bars have &captions"},
          {"Control bar gradient", "Captions are drawn with a &gradient"},
          {"Control bar flat tabs", "Docking bars use &flat tabs"}},
         "Docking bars (the output window, the project and tags views) arrive in a later version: these "
         "settings are kept for them.",
         true},
        {"Tabbed MDI",
         {{"Tabbed MDI", "Show document &tabs"},
          {"Multiline tabs", "&Multiline tabs (every tab stays in view)"},
          {"MTI location", "Tab &location:", 0, 3, "Top|Bottom|Left|Right"}}},
        {"Text",
         {{"TabChar", "&Tab:", 1, 255, nullptr, true},
          {"SpaceChar", "&Space:", 1, 255, nullptr, true},
          {"ReturnChar", "Carriage &return:", 1, 255, nullptr, true},
          {"LFChar", "&Line feed:", 1, 255, nullptr, true},
          {"CRLFChar", "Carriage return and line &feed:", 1, 255, nullptr, true},
          {"EOFChar", "&End of file:", 1, 255, nullptr, true},
          {"UnprintableChar", "&Unprintable byte:", 1, 255, nullptr, true},
          {"AlwaysDisplayTab", "Always show tabs"},
          {"AlwaysDisplaySpace", "Always show spaces"},
          {"AlwaysDisplayEOL", "Always show line ends"},
          {"AlwaysDisplayEOF", "Always show the end of file"}}},
        {"Editor",
         {{"TabSize", "&Tab size:", 1, 64},
          {"AutoIndent", "&Indent new lines like the previous line"},
          {"InsertSpaces", "The tab key inserts &spaces"},
          {"DragnDrop", "&Drag and drop of text"},
          {"UndoMax", "&Undo steps kept:", 0, 100000},
          {"WordWrap", "&Word wrap while typing"},
          {"LineWrap", "&Line wrap"},
          {"LHS Margin", "L&eft margin column:", 0, 10000},
          {"RHS Margin", "&Right margin column:", 0, 10000}}},
        {"Colours",
         {{"UseSyntax", "&Colour the text by its language"},
          {"SyncLines", "Lines to look back for a known &state (-1: from the start):", -1, 100000}}},
        {"FTP",
         {{"Ftp retries", "&Retries:", 0, 1000},
          {"Ftp interval", "Retry &interval (seconds):", 0, 3600},
          {"Ftp Tx buffer size", "&Send buffer (bytes):", 512, 1 << 24},
          {"Ftp Rx buffer size", "Re&ceive buffer (bytes):", 512, 1 << 24},
          {"Ftp port no.", "&Port:", 1, 65535},
          {"Ftp anonymous password", "&Anonymous password:"},
          {"Ftp timeout", "Time-&out (seconds):", 1, 3600},
          {"FtpPopTransList", "Show the &transfer list when a transfer starts", 0, 0, nullptr, false, true}},
         "Files named by an ftp:// address, or remembered in the file history with their site, open and save "
         "over FTP with these settings. The FTP dialogs and the transfer list arrive in a later version."},
        {"Print",
         {{"Printer Use View Font", "Print with the &view font (else with the printer font below)"},
          {"Print Line Nr", "Print line &numbers on every nth line (0: none):", 0, 10000}}},
        {"Tags",
         {{"Enabled", "&Generate tags for new projects"},
          {"Program", "&Program:"},
          {"Args", "&Arguments:"},
          {"Auto", "Update the tags &automatically"},
          {"Period", "At most every (&seconds):", 1, 86400},
          {"KbdDelay", "After the keyboard rested (s&econds):", 0, 3600}}},
    };
    return pages;
}

// The fields, with the two kept in the "Syntax" sub-key.
const PreferenceField* FindField(const std::string& name) {
    // The two Syntax fields live here rather than in the shared lists; each binds a name to one
    // member of PreferenceValues by kind.
    static const std::vector<PreferenceField> syntax = {
        {"UseSyntax", PreferenceField::Flag, &PreferenceValues::useSyntax, nullptr, nullptr},
        {"SyncLines", PreferenceField::Number, nullptr, &PreferenceValues::syncLines, nullptr},
    };
    // The lists are searched in this order and the first name that matches wins; nullptr makes
    // BuildPage leave the control out.
    for (const PreferenceField& field : PreferenceFields())
        if (name == field.name)
            return &field;
    for (const PreferenceField& field : syntax)
        if (name == field.name)
            return &field;
    for (const PreferenceField& field : TagsPreferenceFields())
        if (name == field.name)
            return &field;
    return nullptr;
}

// The low byte is red, the next green, the next blue: 0x00336699 gives red 0x99, green 0x66, blue
// 0x33. The top byte is dropped.
QColor ToQColor(uint32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

uint32_t FromQColor(const QColor& colour) {
    return Rgb(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue()));
}

QFont ToQFont(const FontInfo& info) {
    QFont font(Q(info.name));
    // Height 0 means 10 points; otherwise the pixel height's magnitude is taken at 96 per inch:
    // -16 gives 16 × 72 / 96 = 12 points, -13 gives 9.75, rounded to 10. At least 1 point is kept.
    int points = info.height == 0 ? 10 : static_cast<int>(std::lround(std::abs(info.height) * 72.0 / 96.0));
    font.setPointSize(std::max(1, points));
    font.setBold(info.weight >= 600);
    font.setItalic(info.italic != 0);
    return font;
}

FontInfo FromQFont(const QFont& font) {
    FontInfo info;
    info.name = font.family().toStdString();
    // Inverse of ToQFont: 12 points gives -16 pixels, which ToQFont reads back through its abs.
    // Bold is stored as weight 700, which ToQFont's 600 threshold reads as bold again.
    info.height = -static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    info.width = 0;
    info.weight = font.bold() ? 700 : 400;
    info.italic = font.italic() ? 1 : 0;
    info.pitch = font.fixedPitch() ? 0x31 : 0x00; // FIXED_PITCH | FF_MODERN
    return info;
}

} // namespace

// m_work starts as a copy of prefs; the tabs built next bind their controls to m_work, never to
// prefs.
PreferencesSheet::PreferencesSheet(CPreferences& prefs, QWidget* parent)
    : QDialog(parent), m_prefs(prefs), m_work(prefs), m_pages(new QTabWidget(this)) {
    setWindowTitle("Preferences");
    auto* layout = new QVBoxLayout(this);
    m_pages->setUsesScrollButtons(true);
    for (const PageSpec& page : PageSpecs())
        m_pages->addTab(BuildPage(page.title), page.title);
    layout->addWidget(m_pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // active starts at 0, so the first tab shows unless a stored index replaces it; an index at or
    // past the tab count is ignored.
    uint32_t active = 0;
    AppRegistry().ReadNumber(RegistryHive::CurrentUser, kPrefsDialogKey, kActivePageValue, active);
    if (static_cast<int>(active) < m_pages->count())
        m_pages->setCurrentIndex(static_cast<int>(active));
    resize(640, 520);
}

void PreferencesSheet::accept() {
    // A change of the associations is asked for first; any answer but Yes stays on the page.
    if (m_associations && !m_associations->Confirm()) {
        // addRow reparents the associations page into its tab's page widget, so its parent is the
        // tab to switch to.
        m_pages->setCurrentWidget(m_associations->parentWidget());
        return;
    }
    QDialog::accept();
}

// The tab showing at close is stored for the next dialog, whether the dialog closed with OK or
// Cancel.
PreferencesSheet::~PreferencesSheet() {
    AppRegistry().WriteNumber(RegistryHive::CurrentUser, kPrefsDialogKey, kActivePageValue,
                              static_cast<uint32_t>(m_pages->currentIndex()));
}

std::vector<std::string> PreferencesSheet::PageTitles() {
    std::vector<std::string> titles;
    for (const PageSpec& page : PageSpecs())
        titles.push_back(page.title);
    return titles;
}

// Every control name from the page table, including any that FindField cannot resolve, plus the
// two print style values that AddPrintStyle edits outside the table. Font keys are not listed.
std::vector<std::string> PreferencesSheet::EditedValueNames() {
    std::vector<std::string> names;
    for (const PageSpec& page : PageSpecs())
        for (const ControlSpec& control : page.controls)
            names.push_back(control.name);
    names.push_back("Print Colour"); // the print style choice
    names.push_back("Pretty Print");
    return names;
}

// The point size goes through ToQFont, so a height of -16 reads as the name followed by 12pt, and
// a height of 0 as 10pt.
std::string PreferencesSheet::FontDescription(const FontInfo& font) {
    if (font.name.empty())
        return "(system font)";
    return StrFormat("%s %dpt", font.name.c_str(), ToQFont(font).pointSize());
}

// m_controls holds the widget the user edits: the spin box of a character row, the line edit of
// the backup folder, a font's button, or a print style radio button.
QWidget* PreferencesSheet::ControlFor(const std::string& valueName) const {
    auto found = m_controls.find(valueName);
    return found == m_controls.end() ? nullptr : found->second;
}

QWidget* PreferencesSheet::BuildPage(const std::string& title) {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // The handlers connected below write through references into m_work's values, so edits never
    // reach m_prefs before Apply.
    PreferenceValues& values = m_work.EditValues();
    // The page is found by title; a title with no table entry gets only the extras below.
    for (const PageSpec& layout : PageSpecs()) {
        if (title != layout.title)
            continue;
        if (layout.later) {
            auto* note = new QLabel(layout.later, page);
            note->setWordWrap(true);
            note->setObjectName("LaterNote");
            form->addRow(note);
        }
        for (const ControlSpec& control : layout.controls) {
            const PreferenceField* field = FindField(control.name);
            // A name that FindField cannot resolve gets no row and no m_controls entry.
            if (!field)
                continue;
            QWidget* widget = nullptr;
            switch (field->kind) {
            case PreferenceField::Flag: {
                auto* box = new QCheckBox(control.label, page);
                // Each widget gets its stored value before its handler is connected, so filling it
                // in writes nothing back.
                box->setChecked(values.*(field->flag));
                connect(box, &QCheckBox::toggled, this,
                        [&values, field](bool on) { values.*(field->flag) = on; });
                form->addRow(box);
                widget = box;
                break;
            }
            case PreferenceField::Number: {
                int& value = values.*(field->number);
                if (control.choices) {
                    auto* list = new QComboBox(page);
                    list->addItems(QString(control.choices).split('|'));
                    // A stored number outside the choices shows the first choice: 5 for Tab
                    // location, with four choices, shows Top, while the stored 5 stays until a
                    // choice is made.
                    list->setCurrentIndex(value >= 0 && value < list->count() ? value : 0);
                    connect(list, &QComboBox::currentIndexChanged, this,
                            [&value](int index) { value = index; });
                    widget = list;
                } else {
                    auto* spin = new QSpinBox(page);
                    // setValue clamps to the range, so a stored 0 for Tab size shows 1; the stored
                    // value changes only when the spin box does.
                    spin->setRange(control.min, control.max);
                    spin->setValue(value);
                    connect(spin, &QSpinBox::valueChanged, this, [&value](int now) { value = now; });
                    widget = spin;
                    if (control.character) {
                        // The character as the view shows it, beside its number.
                        auto* row = new QWidget(page);
                        auto* box = new QHBoxLayout(row);
                        box->setContentsMargins(0, 0, 0, 0);
                        auto* glyph = new QLabel(row);
                        glyph->setMinimumWidth(24);
                        auto show = [glyph](int code) {
                            // Shows what Cp1252Char gives for the code, and follows the number as
                            // it changes.
                            glyph->setText(QString(Cp1252Char(static_cast<unsigned char>(code))));
                        };
                        show(value);
                        connect(spin, &QSpinBox::valueChanged, glyph, show);
                        // The spin box moves into the row; continue skips the common ending below,
                        // so the spin box is recorded here.
                        spin->setParent(row);
                        box->addWidget(spin);
                        box->addWidget(glyph);
                        box->addStretch(1);
                        form->addRow(control.label, row);
                        m_controls[control.name] = spin;
                        continue;
                    }
                }
                form->addRow(control.label, widget);
                break;
            }
            case PreferenceField::Text: {
                std::string& value = values.*(field->text);
                auto* edit = new QLineEdit(Q(value), page);
                connect(edit, &QLineEdit::textChanged, this,
                        [&value](const QString& now) { value = now.toStdString(); });
                widget = edit;
                // Only the backup folder gets a Browse button beside its field.
                if (std::string(control.name) == "BackupDir") {
                    auto* row = new QWidget(page);
                    auto* box = new QHBoxLayout(row);
                    box->setContentsMargins(0, 0, 0, 0);
                    edit->setParent(row);
                    box->addWidget(edit, 1);
                    auto* browse = new QPushButton("&Browse...", row);
                    connect(browse, &QPushButton::clicked, this, [this, edit] {
                        QString folder =
                            QFileDialog::getExistingDirectory(this, "Backup folder", edit->text());
                        // Cancelling the folder dialog gives an empty string and leaves the field
                        // as it was; otherwise setText fires textChanged, which stores the folder.
                        if (!folder.isEmpty())
                            edit->setText(folder);
                    });
                    box->addWidget(browse);
                    form->addRow(control.label, row);
                    m_controls[control.name] = edit;
                    continue;
                }
                form->addRow(control.label, widget);
                break;
            }
            }
            // A greyed control keeps showing its stored value, which Apply copies back unchanged.
            if (widget && (control.later || layout.allLater))
                widget->setEnabled(false);
            m_controls[control.name] = widget;
        }
    }
    // The extras come after the table's rows, so they end each page.
    if (title == "View") {
        AddFontRow(page, form, FontRole::View, "View &font:");
        AddFontRow(page, form, FontRole::OutputWindow, "&Output window font:");
    } else if (title == "Print") {
        AddFontRow(page, form, FontRole::Printer, "&Printer font:");
        AddPrintStyle(form);
    } else if (title == "Colours") {
        BuildColoursPage(page, form);
    } else if (title == "File Associations") {
        // Kept in m_associations for accept, which asks it to confirm before the dialog closes.
        m_associations = new AssociationsPage(page);
        form->addRow(m_associations);
    } else if (title == "Tags") {
        auto* note = new QLabel("New projects start with these settings; the project settings edit a "
                                "project's own. An automatic update runs after a file of the project was "
                                "saved. A project whose program or arguments differ from these runs them by "
                                "itself only after its first update by hand.",
                                page);
        note->setWordWrap(true);
        form->addRow(note);
    }
    // On an allLater page the table loop greyed only table controls; this pass also catches
    // buttons, spin boxes, line edits and combo boxes added above, such as a font button.
    for (const PageSpec& layout : PageSpecs())
        if (title == layout.title && layout.allLater)
            for (QWidget* control : page->findChildren<QWidget*>())
                if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                    qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control))
                    control->setEnabled(false);
    return page;
}

// The button's text is the font's description; its m_controls key is FontKeyName(role), which
// ChooseFont uses to relabel it.
void PreferencesSheet::AddFontRow(QWidget* page, QFormLayout* form, FontRole role, const char* label) {
    auto* button = new QPushButton(Q(FontDescription(m_work.Font(role))), page);
    connect(button, &QPushButton::clicked, this, [this, role] {
        bool ok = false;
        // The view lays its text out on a grid of equal cells: only fixed-pitch faces fit.
        const QFontDialog::FontDialogOptions options =
            role == FontRole::View ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions();
        QFont chosen = QFontDialog::getFont(&ok, ToQFont(m_work.Font(role)), this, QString(), options);
        // A cancelled font dialog leaves the font as it was.
        if (ok)
            ChooseFont(role, FromQFont(chosen));
    });
    form->addRow(label, button);
    m_controls[FontKeyName(role)] = button;
}

// Stores the font in m_work, then relabels its button if that role's row was built.
void PreferencesSheet::ChooseFont(FontRole role, const FontInfo& font) {
    m_work.SetFont(role, font);
    if (auto* button = qobject_cast<QPushButton*>(ControlFor(FontKeyName(role))))
        button->setText(Q(FontDescription(font)));
}

// Three radio buttons encode two flags: Colour sets printColour, Pretty sets prettyPrint, and
// Plain clears both.
void PreferencesSheet::AddPrintStyle(QFormLayout* form) {
    PreferenceValues& values = m_work.EditValues();
    auto* group = new QButtonGroup(this);
    auto* colour = new QRadioButton("&Colour");
    auto* pretty = new QRadioButton("P&retty");
    auto* plain = new QRadioButton("P&lain");
    group->addButton(colour, 0);
    group->addButton(pretty, 1);
    group->addButton(plain, 2);
    (values.printColour ? colour : values.prettyPrint ? pretty : plain)->setChecked(true);
    // printColour wins when both flags are set, and both clear checks Plain; idClicked fires only
    // on a click, so that initial check stores nothing.
    connect(group, &QButtonGroup::idClicked, this, [&values](int id) {
        values.printColour = id == 0;
        values.prettyPrint = id == 1;
    });
    // Created without a parent: addRow gives the row to the form's page, and the layout gives the
    // radio buttons to the row.
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(colour);
    box->addWidget(pretty);
    box->addWidget(plain);
    box->addStretch(1);
    form->addRow("Print style:", row);
    auto* note = new QLabel("Colour prints each item in its colours and style, pretty in black with each "
                            "item's bold, italic and underline, plain in black in the printer font alone. "
                            "The header and footer always take the colours of \"Print header\" and "
                            "\"Print footer\"; File > Page Setup sets their texts and the margins.");
    note->setWordWrap(true);
    form->addRow(note);
    m_controls["Print Colour"] = colour;
    m_controls["Pretty Print"] = pretty;
}

// Lays out the colour item list beside the editor of the selected item, then the scheme row;
// m_item is the index every editor button acts on.
QWidget* PreferencesSheet::BuildColoursPage(QWidget* page, QFormLayout* form) {
    m_items = new QListWidget(page);
    for (int i = 0; i < kColourItemCount; ++i)
        m_items->addItem(ColourItemName(i));
    m_sample = new QLabel(" AaBbYyZz 0123 ", page);
    m_sample->setAutoFillBackground(true);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(32);
    m_bold = new QCheckBox("&Bold", page);
    m_italic = new QCheckBox("&Italic", page);
    m_underline = new QCheckBox("&Underline", page);
    auto* foreground = new QPushButton("&Foreground...", page);
    auto* background = new QPushButton("Bac&kground...", page);
    auto* allBackgrounds = new QPushButton("Set &all backgrounds", page);

    auto* itemBox = new QVBoxLayout;
    itemBox->addWidget(m_sample);
    itemBox->addWidget(foreground);
    itemBox->addWidget(background);
    itemBox->addWidget(m_bold);
    itemBox->addWidget(m_italic);
    itemBox->addWidget(m_underline);
    itemBox->addWidget(allBackgrounds);
    itemBox->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_items, 1);
    row->addLayout(itemBox);
    form->addRow(row);

    // Scheme row: the combo lists m_work's schemes, and UpdateDeleteScheme enables Delete only for
    // a user scheme.
    m_schemes = new QComboBox(page);
    m_schemes->setObjectName("schemes");
    auto* use = new QPushButton("U&se", page);
    auto* saveAs = new QPushButton("Sa&ve as...", page);
    m_deleteScheme = new QPushButton("&Delete", page);
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(m_schemes, 1);
    schemeRow->addWidget(use);
    schemeRow->addWidget(saveAs);
    schemeRow->addWidget(m_deleteScheme);
    form->addRow("Scheme:", schemeRow);
    // Fills the scheme list now that m_schemes exists; before this, RefreshSchemes returns at
    // once.
    RefreshSchemes();

    connect(m_items, &QListWidget::currentRowChanged, this, [this](int row) { SelectColourItem(row); });
    connect(foreground, &QPushButton::clicked, this, [this] {
        QColor chosen = QColorDialog::getColor(ToQColor(m_work.Colours()[m_item].foreground), this);
        if (chosen.isValid())
            SetItemForeground(FromQColor(chosen));
    });
    connect(background, &QPushButton::clicked, this, [this] {
        QColor chosen = QColorDialog::getColor(ToQColor(m_work.Colours()[m_item].background), this);
        if (chosen.isValid())
            SetItemBackground(FromQColor(chosen));
    });
    // Each style box copies the selected item, sets one flag member to 0 or 1 and writes the item
    // back with SetColour.
    auto flag = [this](QCheckBox* box, uint8_t ColourItem::*member) {
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            ColourItem item = m_work.Colours()[m_item];
            item.*member = on ? 1 : 0;
            m_work.SetColour(m_item, item);
            RefreshColourItem();
        });
    };
    flag(m_bold, &ColourItem::bold);
    flag(m_italic, &ColourItem::italic);
    flag(m_underline, &ColourItem::underline);
    connect(allBackgrounds, &QPushButton::clicked, this, &PreferencesSheet::SetAllBackgrounds);
    // Use and Delete read the scheme index stored as item data by RefreshSchemes.
    connect(use, &QPushButton::clicked, this, [this] { UseSchemeAt(m_schemes->currentData().toInt()); });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        bool ok = false;
        QString name = QInputDialog::getText(this, "Save scheme", "Scheme &name:", QLineEdit::Normal,
                                             Q(m_work.CurrentScheme()), &ok);
        // The name is trimmed; a blank name or a cancelled dialog saves nothing.
        if (ok && !name.trimmed().isEmpty())
            SaveSchemeAs(name.trimmed().toStdString());
    });
    connect(m_deleteScheme, &QPushButton::clicked, this,
            [this] { DeleteSchemeAt(m_schemes->currentData().toInt()); });
    connect(m_schemes, &QComboBox::currentIndexChanged, this, [this] { UpdateDeleteScheme(); });
    // Selecting row 0 runs SelectColourItem through currentRowChanged, so the sample and the style
    // boxes show the first item.
    m_items->setCurrentRow(0);
    return page;
}

void PreferencesSheet::RefreshSchemes(int select) {
    // Does nothing until the Colours page has built m_schemes.
    if (!m_schemes)
        return;
    // Blocks currentIndexChanged while the list is rebuilt; UpdateDeleteScheme is called by hand
    // at the end instead.
    QSignalBlocker block(m_schemes);
    m_schemes->clear();
    const std::vector<ColourScheme>& schemes = m_work.Schemes();
    for (size_t i = 0; i < schemes.size(); ++i) {
        const ColourScheme& scheme = schemes[i];
        QString label = Q(scheme.name);
        // A user scheme may carry a built-in scheme's name: the list tells them apart.
        const bool shadows =
            !scheme.builtIn && std::any_of(schemes.begin(), schemes.end(), [&](const ColourScheme& other) {
                return other.builtIn && other.name == scheme.name;
            });
        if (shadows)
            label += " (user scheme)";
        // One row per scheme, in order, with its index as data, so a row number is a scheme index;
        // a select outside the rows falls back to the current scheme's index.
        m_schemes->addItem(label, static_cast<int>(i));
    }
    // No scheme chosen yet (or one since deleted): the list shows none.
    m_schemes->setCurrentIndex(
        select >= 0 && select < m_schemes->count() ? select : m_work.SchemeIndex(m_work.CurrentScheme()));
    UpdateDeleteScheme();
}

void PreferencesSheet::UpdateDeleteScheme() {
    // No selection gives invalid data and -1, which disables Delete just as a built-in scheme
    // does.
    const int index = m_schemes->currentData().isValid() ? m_schemes->currentData().toInt() : -1;
    const std::vector<ColourScheme>& schemes = m_work.Schemes();
    m_deleteScheme->setEnabled(index >= 0 && static_cast<size_t>(index) < schemes.size() &&
                               !schemes[static_cast<size_t>(index)].builtIn);
}

void PreferencesSheet::SelectColourItem(int index) {
    // Indexes outside the colour items are ignored and keep the previous item.
    if (index < 0 || index >= kColourItemCount)
        return;
    m_item = index;
    // When called from outside the list, moving its row emits currentRowChanged and calls this
    // again with the same index, which then finds the row already set and only refreshes.
    if (m_items && m_items->currentRow() != index)
        m_items->setCurrentRow(index);
    RefreshColourItem();
}

void PreferencesSheet::RefreshColourItem() {
    // Does nothing before the Colours page is built.
    if (!m_sample)
        return;
    ColourItem item = m_work.ColourOf(m_item);
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::WindowText, ToQColor(item.foreground));
    palette.setColor(QPalette::Window, ToQColor(item.background));
    m_sample->setPalette(palette);
    QFont font = m_sample->font();
    font.setBold(item.bold);
    font.setItalic(item.italic);
    font.setUnderline(item.underline);
    m_sample->setFont(font);
    for (auto [box, on] :
         {std::pair{m_bold, item.bold}, {m_italic, item.italic}, {m_underline, item.underline}}) {
        // Signals are blocked so that setting a box does not fire its toggled handler and write
        // the item back.
        QSignalBlocker block(box);
        box->setChecked(on != 0);
    }
}

// Both colour setters copy the selected item, change one colour and store it back through
// SetColour before redrawing the sample.
void PreferencesSheet::SetItemForeground(uint32_t colour) {
    ColourItem item = m_work.Colours()[m_item];
    item.foreground = colour;
    m_work.SetColour(m_item, item);
    RefreshColourItem();
}

void PreferencesSheet::SetItemBackground(uint32_t colour) {
    ColourItem item = m_work.Colours()[m_item];
    item.background = colour;
    m_work.SetColour(m_item, item);
    RefreshColourItem();
}

void PreferencesSheet::SetAllBackgrounds() {
    // Asks first; any answer but Yes changes nothing.
    PromptRequest ask;
    ask.text =
        "This will set the background colour of all the\ncolour items to the current background colour\n\n"
        "Set the default background colour?";
    ask.buttons = PromptButtons::YesNo;
    ask.icon = PromptIcon::Question;
    if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
        return;
    // The selected item's background is copied to every item, the selected one included: with item
    // 3 selected, items 0 to kColourItemCount - 1 all take item 3's background.
    uint32_t background = m_work.Colours()[m_item].background;
    for (int i = 0; i < kColourItemCount; ++i) {
        ColourItem item = m_work.Colours()[i];
        item.background = background;
        m_work.SetColour(i, item);
    }
    RefreshColourItem();
}

// The name is resolved with SchemeIndex, and whatever that gives goes through the same checks as
// an index.
bool PreferencesSheet::DeleteScheme(const std::string& name) {
    return DeleteSchemeAt(m_work.SchemeIndex(name));
}

bool PreferencesSheet::DeleteSchemeAt(int index) {
    const std::vector<ColourScheme>& schemes = m_work.Schemes();
    // Out-of-range indexes and built-in schemes are refused without asking and return false.
    if (index < 0 || static_cast<size_t>(index) >= schemes.size() ||
        schemes[static_cast<size_t>(index)].builtIn)
        return false;
    PromptRequest ask;
    ask.text = StrFormat("Do you really want to delete scheme '%s'?",
                         schemes[static_cast<size_t>(index)].name.c_str());
    ask.buttons = PromptButtons::YesNo;
    ask.icon = PromptIcon::Question;
    if (CurrentPrompter().Ask(ask) != PromptAnswer::Yes)
        return false;
    // The result is whatever m_work.DeleteScheme reports; after a Yes, the list is rebuilt either
    // way.
    bool deleted = m_work.DeleteScheme(index);
    RefreshSchemes();
    return deleted;
}

void PreferencesSheet::UseScheme(const std::string& name) {
    UseSchemeAt(m_work.SchemeIndex(name));
}

void PreferencesSheet::UseSchemeAt(int index) {
    // Only a scheme that ApplyScheme accepts is selected in the list and redrawn; otherwise
    // nothing changes on screen.
    if (m_work.ApplyScheme(index)) {
        RefreshSchemes(index);
        RefreshColourItem();
    }
}

bool PreferencesSheet::SaveSchemeAs(const std::string& name) {
    // A saved scheme becomes the current one; the list is rebuilt whether or not the save
    // succeeded.
    bool saved = m_work.SaveScheme(name);
    if (saved)
        m_work.SetCurrentScheme(name);
    RefreshSchemes();
    return saved;
}

void PreferencesSheet::Apply() {
    // MRUs is compared before the copy, since afterwards both would agree; only a change of that
    // size brings the message.
    bool recentSizeChanged = m_work.MRUs() != m_prefs.MRUs();
    // The whole working copy replaces prefs, including the values behind greyed controls.
    m_prefs = m_work;
    if (recentSizeChanged)
        CurrentPrompter().Message(
            StrFormat("The change to the size of the recent files list\nwill not take effect "
                      "until the next time you start %s",
                      "Korvanel"),
            PromptIcon::Information);
}

} // namespace korv
