#pragma once
// The modal folder picker: a folder on a drive of this computer or under a
// UNC share, and optionally the name of a new sub-folder. It talks to its
// opener only through the three texts below and CancelFlag (OKGeneral.h):
// the opener sets them, shows the window, and after it closed reads
// CancelFlag (True: cancelled) and the chosen SelDirPath and SelDirSubDir.
#include <QDialog>
#include <QHash>
#include <QString>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// In: the starting folder; out: the chosen folder.
inline QString SelDirPath;
// In: the proposed new sub-folder name, empty for none; out: the name left in the box.
inline QString SelDirSubDir;
// In: the window caption.
inline QString SelDirTitle;

class SelDir : public QDialog {
    Q_OBJECT
public:
    explicit SelDir(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QRadioButton* DriveOpt;
    QRadioButton* UNCOpt;
    QComboBox* Drive1;
    QLineEdit* UNCText;
    QPushButton* Apply;
    QTreeWidget* Dir1;
    QLabel* Label1;
    QLineEdit* SelectedDir;
    QLabel* Label2;
    QLineEdit* SelSub;
    std::vector<QPushButton*> OK;  // 0 "OK", 1 "Cancel"

    void Form_Load();
    void DriveOpt_Click();
    void UNCOpt_Click();
    void Apply_Click();
    void Drive1_Change();
    void Dir1_Click();
    void OK_Click(int index);
    // Every way of closing stores the window's place first.
    void done(int result) override;

    // The folder the directory list has open (a Windows path).
    QString Dir1Path() const { return dir1Path_; }
    // Opens a folder in the directory list: the open folder's ancestors, the
    // folder itself (highlighted) and its sub-folders. A path that is not an
    // existing folder of a drive or a UNC share leaves the list as it was
    // and gives false.
    bool SetDir1Path(const QString& path);
    // The drive shown in the drive list ("C:"), empty when none.
    QString Drive1Drive() const;
    // A Linux path as a folder of the drive that holds it ("/x/y" -> "C:\\y"
    // when C: is /x); any other path as it is.
    QString DriveForm(const QString& path) const;

private:
    void FillDriveList();

    QString dir1Path_;
    QHash<QString, QString> driveFolders_;  // "C:" -> the drive's current folder
};

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
// The chooser, modal over the active window, preset with title, path and
// sub-folder name; false when the user cancelled, else path and subDir hold
// the answer.
bool ChooseDirectory(const QString& title, QString& path, QString& subDir);

bool SelDirResetLinked();
inline const bool SelDirResetAnchor = SelDirResetLinked();
