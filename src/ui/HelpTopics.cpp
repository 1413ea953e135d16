/*
 * Maps a help topic name to fixed help text and shows it, in batch runs through a batch note and
 * otherwise in a modal information box.
 */
#include "ui/HelpTopics.h"

#include "ui/BatchMode.h"

#include <QMessageBox>

namespace korv {

// Topics match exactly, case included; any other name, empty included, gets a sentence quoting it.
std::string HelpText(const std::string& topic) {
    if (topic == "Autosave Recover")
        return "While you edit, Korvanel saves your unsaved changes every so often to an autosave file "
               "beside the file, named like the file with '#' before and after the name. The autosave file "
               "is deleted when you save or close the file, so finding one means that an edit session ended "
               "without doing so, or that another Korvanel is editing the file now.\n\n"
               "Recover: opens the text of the autosave file under the file's own name. Look it over, then "
               "save to keep it; closing without saving leaves the file as it was.\n"
               "Edit anyway: opens the file itself and leaves the autosave file alone.\n"
               "Delete it: deletes the autosave file and opens the file.\n"
               "Cancel: opens the file and leaves the autosave file alone.";
    if (topic == "File History")
        return "Korvanel remembers the language, tab size, file type and bookmarks of every file you edit, "
               "and "
               "offers them again when you next open the file.\n\n"
               "Open: opens the selected files.\n"
               "Touch: sets the modification time of the selected files to now.\n"
               "Done: closes this window.";
    if (topic == "Macros")
        return "Macros are small programs in the macro language, kept as \".pmac\" files in your macro "
               "folder (~/.local/share/korvanel/macros); the shipped samples are there too.\n\n"
               "Name: pick a macro, or type a new name (\"\\\" puts it in a subfolder).\n"
               "Description: what a new macro does; it is written into the macro as a comment.\n"
               "Run: runs the macro on the active document; Esc stops it. Its changes undo as one step.\n"
               "Edit: opens the macro's file.\n"
               "Record: records your editing under the new name until you choose Macro > Stop "
               "Recording.";
    return "There is no help for '" + topic + "'.";
}

void ShowHelpTopic(const std::string& topic, QWidget* parent) {
    std::string text = HelpText(topic);
    // In a batch run no dialog opens; the note gets a title, the text and the label of its single
    // button.
    if (IsBatchRun()) {
        BatchNote("Korvanel Help", text, "OK");
        return;
    }
    // The topic goes into the box's title after "Help - "; exec blocks until the box is closed.
    QMessageBox box(QMessageBox::Information, QString::fromStdString("Help - " + topic),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace korv
