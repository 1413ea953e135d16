// "File History": every remembered file with its folder and modification time ("Does not exist"
// for a missing local file, "? (FTP file)" for a file on a server) and its icon. "&Open" opens the
// selected files, "&Touch" sets their modification time to now, "Done" closes the window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace korv {

class CFileList;

class FileHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileHistoryDialog(CFileList& history, QWidget* parent = nullptr);
    ~FileHistoryDialog() override;

    // The files chosen with "&Open", to be opened once the dialog has closed.
    const std::vector<std::string>& FilesToOpen() const { return m_toOpen; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* TouchButton() const { return m_touch; }
    QPushButton* DoneButton() const { return m_done; }
    // The date column's text for a path ("Does not exist", "? (FTP file)" or the date and time).
    static QString DateText(const std::string& path, bool ftp);

    void OnOpen();
    void OnTouch();

private:
    void Fill();
    std::vector<int> SelectedEntries() const;

    CFileList& m_history;
    QTreeWidget* m_list;
    QPushButton* m_open;
    QPushButton* m_touch;
    QPushButton* m_done;
    std::vector<std::string> m_toOpen;
};

} // namespace korv
