#include "logviewer/EnvLoadBackwards.h"

#include "foundation/EventLoop.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "logviewer/LogLocation.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/Text.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Lines read between two looks at the clock.
constexpr int kLinesPerClockLook = 64;
// The most time the starts met in a slice wait to be shown. Longer than a
// slice: a slice shows its starts once, at its end, where the windows
// repaint; only a slice that overruns shows them (and paints) on the way.
constexpr qint64 kShowWithinSliceMilliseconds = 80;
// The steps of the progress bar while the read lines are parsed and shown.
constexpr int kProgressSteps = 1000;

// Whether d[at ..] begins with the lower-case ASCII phrase in any case, as
// a case-insensitive comparison of the two texts finds: the only characters
// outside ASCII that fold to a letter are the long s (to s) and the Kelvin
// sign (to k), neither of them in Latin-1.
template <typename C>
bool PhraseAt(const C* d, qsizetype size, qsizetype at, std::string_view phrase) {
    if (at < 0 || at + qsizetype(phrase.size()) > size) return false;
    for (size_t j = 0; j < phrase.size(); ++j) {
        const char16_t c = char16_t(std::make_unsigned_t<C>(d[at + qsizetype(j)]));
        const char p = phrase[j];
        if (p >= 'a' && p <= 'z') {
            if ((c | 0x20) != p && !(p == 's' && c == u'\u017F') && !(p == 'k' && c == u'\u212A')) return false;
        } else if (c != p) {
            return false;
        }
    }
    return true;
}

// Which processing start a line holds, the first rule that matches winning.
enum class StartKind { None, Start, Machine, User };

// Sixteen characters from d (d[-1] readable): one bit a character that may
// end a phrase of a start, a y in either case after a c in either case (the
// end of "policy") or an "=" after a blank (that of "bMachine = "). Only
// those are looked at: a line holds few, where it holds many y and "=".
unsigned MarkBits(const char16_t* d) {
#if defined(__SSE2__)
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i y = _mm_set1_epi16('y'), c = _mm_set1_epi16('c');
    const __m128i equals = _mm_set1_epi16('='), blank = _mm_set1_epi16(' ');
    const auto hits = [&](const __m128i v, const __m128i before) {
        return _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(v, fold), y), _mm_cmpeq_epi16(_mm_or_si128(before, fold), c)),
            _mm_and_si128(_mm_cmpeq_epi16(v, equals), _mm_cmpeq_epi16(before, blank)));
    };
    const auto at = [d](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k)); };
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(at(0), at(-1)), hits(at(8), at(7)))));
#else
    unsigned bits = 0;
    for (int k = 0; k < 16; ++k)
        if (((d[k] | 0x20) == u'y' && (d[k - 1] | 0x20) == u'c') || (d[k] == u'=' && d[k - 1] == u' ')) bits |= 1u << k;
    return bits;
#endif
}
unsigned MarkBits(const char* d) {
#if defined(__SSE2__)
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d - 1));
    const __m128i hits =
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, fold), _mm_set1_epi8('y')),
                                   _mm_cmpeq_epi8(_mm_or_si128(before, fold), _mm_set1_epi8('c'))),
                     _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), _mm_cmpeq_epi8(before, _mm_set1_epi8(' '))));
    return unsigned(_mm_movemask_epi8(hits));
#else
    unsigned bits = 0;
    for (int k = 0; k < 16; ++k)
        if (((uchar(d[k]) | 0x20) == 'y' && (uchar(d[k - 1]) | 0x20) == 'c') || (d[k] == '=' && d[k - 1] == ' '))
            bits |= 1u << k;
    return bits;
#endif
}

// Every phrase of a start ends in the y of "policy" or has the "=" of
// "bMachine = ", so only those characters are looked at; nearly no line
// holds either phrase.
template <typename C>
StartKind StartKindOf(const C* d, qsizetype n) {
    bool machine = false, user = false;
    // True when the line holds a "Starting ... Group Policy".
    const auto look = [&](qsizetype i) {
        if (d[i] == '=') {
            machine = machine || PhraseAt(d, n, i - 9, "bmachine = 1");
            user = user || PhraseAt(d, n, i - 9, "bmachine = 0");
            return false;
        }
        return PhraseAt(d, n, i - 29, "starting computer group policy") ||
               PhraseAt(d, n, i - 25, "starting user group policy");
    };
    // (The first character ends no phrase.)
    qsizetype i = 1;
    // Sixteen characters at a time, one bit of the mask each.
    for (; i + 16 <= n; i += 16)
        for (unsigned mask = MarkBits(d + i); mask != 0; mask &= mask - 1)
            if (look(i + qsizetype(__builtin_ctz(mask)))) return StartKind::Start;
    for (; i < n; ++i) {
        const char16_t c = char16_t(std::make_unsigned_t<C>(d[i]));
        const char16_t before = char16_t(std::make_unsigned_t<C>(d[i - 1]));
        if ((((c | 0x20) == u'y' && (before | 0x20) == u'c') || (c == u'=' && before == u' ')) && look(i))
            return StartKind::Start;
    }
    return machine ? StartKind::Machine : user ? StartKind::User : StartKind::None;
}
}  // namespace

QString ProcessingStartEntry(const LineText& line) {
    const StartKind kind =
        line.IsWide() ? StartKindOf(line.Utf16(), line.size()) : StartKindOf(line.Latin1(), line.size());
    if (kind == StartKind::None) return QString();
    const QString whole = line.toString();
    const qsizetype close = whole.indexOf(u')');
    // Trimmed in place: one copy of the entry's text, not two.
    QStringView rest = QStringView(whole).mid(close + 1);
    while (rest.startsWith(u' ')) rest = rest.mid(1);
    while (rest.endsWith(u' ')) rest.chop(1);
    const QString t = rest.toString();
    if (kind == StartKind::Start) return t;
    return t.section(u' ', 0, 0) + (kind == StartKind::Machine ? QStringLiteral(" Processing Machine Policy")
                                                               : QStringLiteral(" Processing User Policy"));
}

QString ProcessingStartEntry(const QString& line) { return ProcessingStartEntry(LineText(QStringView(line))); }

class StartsListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(entries.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
        return entries[index.row()];
    }
    void Append(const QStringList& more) {
        beginInsertRows(QModelIndex(), int(entries.size()), int(entries.size() + more.size()) - 1);
        entries += more;
        endInsertRows();
    }
    QStringList entries;
};

StartsList::StartsList(QWidget* parent) : QTableView(parent), model_(new StartsListModel(this)) {
    // A list: no headers, no grid, whole rows selected one at a time, the
    // text on one line, sideways a pixel at a time.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setModel(model_);
}

int StartsList::count() const { return int(model_->entries.size()); }

QString StartsList::text(int row) const { return model_->entries.value(row); }

int StartsList::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

int StartsList::EntryWidth(const QString& entry) {
    // The advances of single characters, kept: measuring each entry's
    // shaped text costs some ten microseconds, and the sum of its
    // characters' advances is never narrower than the text.
    const QFontMetrics metrics(font());
    if (advances_.empty()) {
        advances_.resize(128);
        for (int c = 0; c < 128; ++c) advances_[size_t(c)] = metrics.horizontalAdvance(QChar(c));
    }
    int width = 0;
    for (const QChar c : entry)
        width += c.unicode() < 128 ? advances_[size_t(c.unicode())] : metrics.horizontalAdvance(c);
    return width;
}

void StartsList::Append(const QStringList& entries) {
    if (entries.isEmpty()) return;
    const bool first = model_->entries.isEmpty();
    model_->Append(entries);
    if (first) {
        // The first entry is sized by the view's own item, and gives the
        // height of every row and the margin around the text.
        const QSize size = sizeHintForIndex(model_->index(0, 0));
        verticalHeader()->setDefaultSectionSize(size.height());
        entryMargin_ = std::max(0, size.width() - EntryWidth(entries.first())) + 2;
    }
    int widest = widest_;
    for (const QString& entry : entries) widest = std::max(widest, EntryWidth(entry) + entryMargin_);
    if (widest > widest_) {
        widest_ = widest;
        FitWidth();
    }
    setCurrentIndex(model_->index(count() - 1, 0));
}

void StartsList::FitWidth() {
    const int width = std::max(widest_, viewport()->width());
    if (columnWidth(0) != width) setColumnWidth(0, width);
}

void StartsList::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitWidth();
}

void StartsList::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    AlignTopRow();
}

void StartsList::updateGeometries() {
    QTableView::updateGeometries();
    AlignTopRow();
}

QModelIndex StartsList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (count() > 0 && cursorAction == MoveHome) return model_->index(0, 0);
    if (count() > 0 && cursorAction == MoveEnd) return model_->index(count() - 1, 0);
    return QTableView::moveCursor(cursorAction, modifiers);
}

void StartsList::AlignTopRow() {
    if (verticalScrollMode() != ScrollPerItem || count() == 0) return;
    const int top = verticalHeader()->sectionPosition(std::min(verticalScrollBar()->value(), count() - 1));
    if (verticalHeader()->offset() == top) return;
    verticalHeader()->setOffset(top);
    viewport()->update();
}

EnvLoadBackwards::EnvLoadBackwards(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Note: Most recent entries are loaded first."), this)),
      File(new QLabel(this)),
      List1(new StartsList(this)),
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

EnvLoadBackwards::~EnvLoadBackwards() {
    if (CurrentLog >= 1 && !allRead_) StopBackwards();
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
    return !LimitLoad->isEnabled() && CurrentBlock != 0 && BlockCount - CurrentBlock > MostRecentBlocks;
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
    const auto show = qScopeGuard([this] { ShowLastListed(); });
    for (;;) {
        const qint32 upper = ReadLines.size() - 1;
        if (CurrentLog >= 1) LogFiles[size_t(CurrentLog)].LastLine = upper;
        ++CurrentLog;
        if (CurrentLog > int(LogFiles.size()) - 1) {
            DebugLog(QStringLiteral("UnLoading EnvLoadbackwards"));
            Timer1->stop();
            allRead_ = true;
            if (AfterRead && readCancelled_) {
                // What was read is shown at once: the dialog goes first, the
                // lines read are parsed and shown after it.
                CancelFlag = VbFalse;
            } else if (AfterRead) {
                ShowLastListed();
                finishing_ = true;
                const auto finished = qScopeGuard([this] { finishing_ = false; });
                CancelFlag = VbFalse;
                ProgressBar1->setRange(0, kProgressSteps);
                ProgressBar1->setValue(0);
                sinceBreath_.start();
                AfterRead();
            }
            accept();
            return;
        }
        LogFile& file = LogFiles[size_t(CurrentLog)];
        file.FirstLine = upper + 1;
        CancelFlag = VbFalse;
        ShowPath(file.Path);
        DebugLog(QStringLiteral("Loading Log:") + file.Path);
        ReadLine line;
        const int opened = OpenBackwards(file.Path, line);
        if (BackwardsFileOpen) {
            // Room for the file's lines at the length of a short log line,
            // taken at once: growing a list of millions copies it, a long
            // stop of the slices. Only what the lines use is touched.
            constexpr qint64 kShortLineBytes = 48;
            ReadLines.reserve(ReadLines.size() + qsizetype(qint64(BlockCount) * BackwardsBlockSize / kShortLineBytes));
            // A file without a line still gives one, empty.
            ReadLines.Append(opened == 0 ? line : ReadLine());
            if (opened == 0 && LastLineHasMarks()) NoteProcessingStart(ReadLines.Last().Text());
            ProgressBar1->setRange(0, std::max(BlockCount, 1));  // not the busy bar for an empty file
            Timer1->start();
            return;
        }
    }
}

void EnvLoadBackwards::NoteProcessingStart(const LineText& line) {
    const QString entry = ProcessingStartEntry(line);
    if (entry.isEmpty()) return;
    DebugLog(QStringLiteral("Processing line: ") + line.toString());
    // The entries are added, the last selected and the list shown when the
    // slice ends (the first at once): a log with tens of thousands of starts
    // would spend far longer adding them one by one, selecting and painting
    // than reading.
    notListed_.append(entry);
    if (sinceShown_.isValid() && sinceShown_.elapsed() < kShowWithinSliceMilliseconds) return;
    ShowLastListed();
    // Inside the slice: the windows repaint only once it ends.
    if (List1->isVisible()) List1->repaint();
}

void EnvLoadBackwards::ShowLastListed() {
    if (notListed_.isEmpty()) return;
    List1->Append(notListed_);
    notListed_.clear();
    sinceShown_.start();
}

void EnvLoadBackwards::Timer1_Timer() {
    // A box opened inside this tick must not let another tick start a slice
    // under it: the timer runs again only when the slice leaves the file open.
    Timer1->stop();
    const auto show = qScopeGuard([this] { ShowLastListed(); });
    if (LimitReached()) StopBackwards();
    if (!BackwardsFileOpen || CancelFlag != VbFalse) {
        if (CancelFlag != VbFalse) readCancelled_ = true;
        StartNextLog();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    ProgressBar1->setValue(BlockCount - CurrentBlock);
    ReadLine line;
    // The clock is looked at after the slice's first line and then every few
    // lines, and after every long one.
    int sinceClockLook = kLinesPerClockLook - 1;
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
        ReadLines.Append(line);
        // The line that ends the slice is still looked at; a line without
        // a mark holds no start.
        if (LastLineHasMarks()) NoteProcessingStart(line.Text());
        if (++sinceClockLook >= kLinesPerClockLook || line.size > 4 * BackwardsBlockSize) {
            sinceClockLook = 0;
            if (slice.elapsed() > SliceMilliseconds) break;
        }
    }
    Timer1->start();
}

bool EnvLoadBackwards::Breathe(qint64 done, qint64 total) {
    if (sinceBreath_.elapsed() >= BreathMilliseconds) {
        ProgressBar1->setValue(total > 0 ? int(std::clamp<qint64>(done * kProgressSteps / total, 0, kProgressSteps))
                                         : 0);
        // Repainted at every breath: the bar skips steps smaller than its chunks.
        ProgressBar1->update();
        LetEventsRun();
        sinceBreath_.start();
    }
    return CancelFlag == VbFalse;
}

void EnvLoadBackwards::LimitLoad_Click() { LimitLoad->setEnabled(false); }

void EnvLoadBackwards::Command2_Click() { CancelFlag = VbTrue; }

void EnvLoadBackwards::done(int result) {
    if (finishing_) {
        // The close box or Esc while the read lines are made into the
        // display: a Cancel, which the work answers at its next breath.
        CancelFlag = VbTrue;
        return;
    }
    Timer1->stop();
    Timer2->stop();
    if (!allRead_) {
        // Closed by its close box: the whole load ends here.
        const qint32 upper = ReadLines.size() - 1;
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
