#include "logviewer/EnvLoadBackwards.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "logviewer/LogLocation.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/Text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringMatcher>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Blocks of a file read beyond which the 100 KB limit stops it (100 000 / 2000).
constexpr qint32 kLimitBlocks = 50;
}  // namespace

QString ProcessingStartEntry(const QString& line) {
    // One search for the common part first: nearly every line has neither.
    static const QStringMatcher groupPolicy(u"group policy", Qt::CaseInsensitive);
    static const QStringMatcher bMachine(u"bmachine = ", Qt::CaseInsensitive);
    const bool hasGroupPolicy = groupPolicy.indexIn(line) >= 0;
    const qsizetype machineAt = hasGroupPolicy ? -1 : bMachine.indexIn(line);
    if (!hasGroupPolicy && machineAt < 0) return QString();
    const qsizetype close = line.indexOf(u')');
    const QString t = TrimBlanks(close >= 0 ? line.mid(close + 1) : line);
    if (hasGroupPolicy && (line.contains(QLatin1String("Starting computer Group Policy"), Qt::CaseInsensitive) ||
                           line.contains(QLatin1String("Starting user Group Policy"), Qt::CaseInsensitive)))
        return t;
    const QString firstWord = t.section(u' ', 0, 0);
    if (line.contains(QLatin1String("bMachine = 1"), Qt::CaseInsensitive))
        return firstWord + QStringLiteral(" Processing Machine Policy");
    if (line.contains(QLatin1String("bMachine = 0"), Qt::CaseInsensitive))
        return firstWord + QStringLiteral(" Processing User Policy");
    return QString();
}

EnvLoadBackwards::EnvLoadBackwards(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Note: Most recent entries are loaded first."), this)),
      File(new QLabel(this)),
      List1(new QListWidget(this)),
      ProgressBar1(new QProgressBar(this)),
      LimitLoad(new QPushButton(QStringLiteral("Only Load most recent 100KB"), this)),
      Command2(new QPushButton(QStringLiteral("Cancel"), this)),
      Timer1(new QTimer(this)),
      Timer2(new QTimer(this)) {
    setObjectName(QStringLiteral("EnvLoadBackwards"));
    setWindowTitle(QStringLiteral("Loading Log"));
    File->setMinimumWidth(420);
    ProgressBar1->setTextVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LimitLoad);
    buttons->addStretch();
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(File);
    layout->addWidget(List1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    resize(460, 300);
    Timer1->setInterval(1);
    Timer2->setInterval(10);
    Timer2->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &EnvLoadBackwards::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &EnvLoadBackwards::Timer2_Timer);
    connect(LimitLoad, &QPushButton::clicked, this, &EnvLoadBackwards::LimitLoad_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvLoadBackwards::Command2_Click);
    Form_Load();
    Timer2->start();
}

void EnvLoadBackwards::Form_Load() {
    DebugLog(QStringLiteral("Loading EnvLoadbackwards"));
    CurrentLog = 0;
    LimitLoad->setEnabled(!EnvLogFrmPublic::LoadMRU);
}

void EnvLoadBackwards::Timer2_Timer() {
    Timer2->stop();
    StartNextLog();
}

bool EnvLoadBackwards::LimitReached() const {
    // Once the start of the file has been read there is nothing left to cut.
    return !LimitLoad->isEnabled() && CurrentBlock != 0 && BlockCount - CurrentBlock > kLimitBlocks;
}

void EnvLoadBackwards::ShowPath(const QString& path) {
    const QFontMetrics metrics(File->font());
    QString text = path;
    bool shortened = false;
    while (metrics.horizontalAdvance(text + u' ') > File->width()) {
        if (!shortened) {
            if (text.size() <= 15) break;
            text = text.left(10) + QStringLiteral(".... ") + text.mid(14);
            shortened = true;
        } else {
            if (text.size() <= 15) break;
            text.remove(15, 1);
        }
    }
    File->setText(text);
}

void EnvLoadBackwards::StartNextLog() {
    for (;;) {
        const qint32 upper = qint32(LineBuffer.size()) - 1;
        if (CurrentLog >= 1) LogFiles[size_t(CurrentLog)].LastLine = upper;
        ++CurrentLog;
        if (CurrentLog > int(LogFiles.size()) - 1) {
            DebugLog(QStringLiteral("UnLoading EnvLoadbackwards"));
            Timer1->stop();
            allRead_ = true;
            accept();
            return;
        }
        LogFile& file = LogFiles[size_t(CurrentLog)];
        file.FirstLine = upper + 1;
        CancelFlag = VbFalse;
        ShowPath(file.Path);
        DebugLog(QStringLiteral("Loading Log:") + file.Path);
        QString line;
        OpenBackwards(file.Path, line);
        if (BackwardsFileOpen) {
            LineBuffer.append(line);
            NoteProcessingStart(line);
            ProgressBar1->setRange(0, std::max(BlockCount, 1));  // not the busy bar for an empty file
            Timer1->start();
            return;
        }
    }
}

void EnvLoadBackwards::NoteProcessingStart(const QString& line) {
    const QString entry = ProcessingStartEntry(line);
    if (entry.isEmpty()) return;
    DebugLog(QStringLiteral("Processing line: ") + line);
    List1->addItem(entry);
    List1->setCurrentRow(List1->count() - 1);
    if (List1->isVisible()) List1->repaint();
}

void EnvLoadBackwards::Timer1_Timer() {
    // A box opened inside this tick must not let another tick start a slice
    // under it: the timer runs again only when the slice leaves the file open.
    Timer1->stop();
    if (LimitReached()) StopBackwards();
    if (!BackwardsFileOpen || CancelFlag != VbFalse) {
        StartNextLog();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    ProgressBar1->setValue(BlockCount - CurrentBlock);
    QString line;
    for (;;) {
        if (LimitReached()) {
            StopBackwards();
            StartNextLog();
            return;
        }
        if (ReadPreviousLine(line) != 0) {
            StartNextLog();
            return;
        }
        LineBuffer.append(line);
        // The line that ends the slice is still looked at.
        NoteProcessingStart(line);
        if (slice.elapsed() > SliceMilliseconds) break;
    }
    Timer1->start();
}

void EnvLoadBackwards::LimitLoad_Click() { LimitLoad->setEnabled(false); }

void EnvLoadBackwards::Command2_Click() { CancelFlag = VbTrue; }

void EnvLoadBackwards::done(int result) {
    Timer1->stop();
    Timer2->stop();
    if (!allRead_) {
        // Closed by its close box: the whole load ends here.
        const qint32 upper = qint32(LineBuffer.size()) - 1;
        for (size_t k = size_t(std::max(CurrentLog, 1)); k < LogFiles.size(); ++k) {
            if (int(k) == CurrentLog) {
                LogFiles[k].LastLine = upper;
            } else {
                LogFiles[k].FirstLine = upper + 1;
                LogFiles[k].LastLine = upper;
            }
        }
        StopBackwards();
        allRead_ = true;
    }
    QDialog::done(result);
}
