#pragma once
// The print dialog: the one place where a report leaves the program, on
// paper, as a TAB-separated text file or as a spreadsheet. It works on the
// report buffers (foundation/Reports.h) that the opening screen filled.
#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QPushButton;
class QAbstractItemView;
class QHeaderView;
class QTableView;
class QTreeView;
class QTreeWidget;

// Replaces the report with a list's header and rows (all rows, or only the
// selected ones), columns in index order, rows in their current order.
void CaptureListView(QTreeWidget* listView, bool selectedOnly);
// The same for a list shown through a model (one row per top-level index).
void CaptureListView(QTreeView* listView, bool selectedOnly);
void CaptureListView(QTableView* listView, bool selectedOnly);
// A view of a table model whose columns are those of a header of its own.
void CaptureListView(QAbstractItemView* listView, const QHeaderView* columns, bool selectedOnly);
// Opens the print dialog for the report in the buffers and returns when it
// closes. A too-wide report cannot be printed.
void ShowPrintDialog(const QString& reportKey, bool tooWide);

class PrintMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit PrintMsgBox(QWidget* parent = nullptr);
    ~PrintMsgBox() override;

    QLabel* Status = nullptr;
    // 0 "Print ..", 1 "Save As ..", 2 "Export to Excel".
    std::vector<QPushButton*> OkCmd;
    QPushButton* HelpCmd = nullptr;
    QPushButton* CanCmd = nullptr;

    // The report key, and the file Save As proposes.
    QString RepKey;
    QString TextFile;
    static constexpr int HelpContextID = 60;

    // The printer of the last printer dialog (the dialog keeps its choice).
    QPrinter* Printer() const { return printer_.get(); }

    void OkCmd_Click(int index);
    void CanCmd_Click();
    void HelpCmd_Click();
    void Form_Activate();
    void Form_Unload();

    // Prints the buffers on the chosen printer, column group after column
    // group; false with the reason when the printer cannot be used.
    bool PrintReport(QString* error = nullptr);

protected:
    void done(int result) override;
    bool event(QEvent* e) override;

private:
    std::unique_ptr<QPrinter> printer_;
    bool unloaded_ = false;
};
