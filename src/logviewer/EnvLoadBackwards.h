#pragma once
// "Loading Log": reads every entry of LogFiles backwards into ReadLines in
// time slices, records each file's line range, lists the processing starts it
// meets, and stops a file on Cancel or after about 100 KB. Closing it with
// its close box ends the whole load: the file being read keeps what was read,
// the files after it get empty ranges.
#include "logviewer/LineStore.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

// Blocks of a file read beyond which the 100 KB limit stops it (100 000 / 2000).
constexpr qint32 MostRecentBlocks = 50;

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class StartsListModel;

// The processing starts the loading dialog lists: one line of text each, in
// rows of one height, each as wide as the widest (or the view), the last
// selected. A table of one column, not a list view: a list view lays out
// every row again whenever rows are added, which for the tens of thousands
// of starts of a large log grows with the square of their number; rows of
// one height in a table are laid out by their count alone.
class StartsList : public QTableView {
    Q_OBJECT
public:
    explicit StartsList(QWidget* parent = nullptr);

    int count() const;
    QString text(int row) const;
    int currentRow() const;
    // Adds the entries after the others, selects the last and scrolls to it.
    void Append(const QStringList& entries);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    // Home and End go to the first and the last row, as in a list.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    // The top row whole, as a list scrolled by rows keeps it: at the end a
    // table puts the last row at the bottom edge and cuts the top one.
    void AlignTopRow();
    // The width of an entry's text in the list's font, at least.
    int EntryWidth(const QString& entry);
    // The column as wide as the widest entry, or as the view where wider.
    void FitWidth();

    StartsListModel* model_;
    std::vector<int> advances_;
    // The widest entry's width, with the margin around the text, and that
    // margin.
    int widest_ = 0, entryMargin_ = 0;
};

class EnvLoadBackwards : public QDialog {
    Q_OBJECT
public:
    explicit EnvLoadBackwards(QWidget* parent = nullptr);
    // A dialog destroyed in the middle of a read ends that read.
    ~EnvLoadBackwards() override;

    QLabel* Label1;
    QLabel* File;
    StartsList* List1;
    QProgressBar* ProgressBar1;
    QPushButton* LimitLoad;
    QPushButton* Command2;
    QTimer* Timer1;  // 1 ms: one slice of reading per tick
    QTimer* Timer2;  // 10 ms, once: starts the first file

    // The LogFiles entry being read; 0 before the first.
    int CurrentLog = 0;
    // How long one slice reads before it lets the window breathe: short
    // enough that the windows repaint and Cancel answers without a wait,
    // long enough that the slices' own cost is lost in the reading.
    int SliceMilliseconds = 40;
    // The most time the work after the read goes on without letting the
    // windows repaint (Breathe).
    int BreathMilliseconds = 30;

    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    // Closes the current file's range and opens the next file.
    void StartNextLog();
    void LimitLoad_Click();
    void Command2_Click();

    // Every file has been read (the dialog unloaded itself).
    bool AllRead() const { return allRead_; }

    // Runs once every file has been read, before the dialog unloads itself:
    // the parse and the fill of the window, which call Breathe as they go,
    // so the windows repaint and Cancel answers while they run. Not after a
    // read that Cancel cut short: the dialog then unloads itself at once.
    std::function<void()> AfterRead;
    // Inside AfterRead: every few hundredths of a second the progress bar
    // shows `done` of `total` and the windows repaint and the buttons answer.
    // False once Cancel or the close box asked to stop.
    bool Breathe(qint64 done, qint64 total);

    void done(int result) override;

private:
    bool LimitReached() const;
    void ShowPath(const QString& path);
    void NoteProcessingStart(const LineText& line);
    // Adds the starts met since the last showing to the list and selects the
    // last; the list repaints with the window.
    void ShowLastListed();

    bool allRead_ = false;
    // Cancel stopped a file's read.
    bool readCancelled_ = false;
    // AfterRead is running: the close box asks to stop instead of closing.
    bool finishing_ = false;
    QElapsedTimer sinceBreath_;
    QStringList notListed_;
    QElapsedTimer sinceShown_;
};

// The entry the loading dialog lists for a processing start, or "" when the
// line is none.
QString ProcessingStartEntry(const LineText& line);
QString ProcessingStartEntry(const QString& line);
