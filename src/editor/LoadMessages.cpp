/*
 * Collects what an ADMX load has to say and shows it together at the end. While the outermost
 * GatheredLoadMessages lives, a GatheringUi stands in for the current Ui, storing OK-only boxes
 * and passing everything else on. Its destructor puts the old Ui back and adds up the messages and
 * held reports: none shows nothing, one appears in its own box or window, and more open the
 * LoadMessages window, whose buttons lead to the single reports.
 */
#include "editor/LoadMessages.h"

#include "foundation/WindowsMngmt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
// Forwards to the Ui that was in use; gathers the OK-only boxes.
class GatheringUi : public Ui {
public:
    // Both references must outlive this object; GatheredLoadMessages owns what they refer to.
    GatheringUi(Ui& outer, QStringList& messages) : outer_(outer), messages_(messages) {}
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        // The low three bits of the style hold the button set, and vbOKOnly is 0. Style 64, an
        // information icon with OK, gives 0 and is gathered; 68, the same icon with Yes and No,
        // gives 4 and is asked at once, since the load needs the answer.
        if ((style & 7) != vbOKOnly) return outer_.MsgBox(prompt, style, title);
        messages_.append(prompt);
        return vbOK;
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& text) override {
        return outer_.InputBox(prompt, title, text);
    }
    int ShowModal(QDialog* dialog) override { return outer_.ShowModal(dialog); }
    QString GetOpenFileName(const FileDialogRequest& r) override { return outer_.GetOpenFileName(r); }
    QString GetSaveFileName(const FileDialogRequest& r) override { return outer_.GetSaveFileName(r); }
    QString BrowseForFolder(const QString& title, const QString& dir) override {
        return outer_.BrowseForFolder(title, dir);
    }
    bool PrinterDialog(QPrinter* printer) override { return outer_.PrinterDialog(printer); }
    HelpCallResult HtmlHelp(QObject* owner, const QString& folder, int command, int topic) override {
        return outer_.HtmlHelp(owner, folder, command, topic);
    }
    bool HelpWindowVisible() override { return outer_.HelpWindowVisible(); }
    QList<quint32> ChildWindows(quint32 parent) override { return outer_.ChildWindows(parent); }
    QString GetWindowText(quint32 window) override { return outer_.GetWindowText(window); }
    QString GetClassName(quint32 window) override { return outer_.GetClassName(window); }
    bool IsWindow(quint32 window) override { return outer_.IsWindow(window); }
    bool HasDisplay() override { return outer_.HasDisplay(); }
    bool OpenDocument(const QString& path) override { return outer_.OpenDocument(path); }
    std::optional<qint32> PrintedTextWidth(const QString& text) override { return outer_.PrintedTextWidth(text); }

private:
    Ui& outer_;
    QStringList& messages_;
};

QString Counted(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

// The number of files the load-error rows name, each once.
qsizetype ErrorFiles(const std::vector<ADMXLoadErrorRow>& rows) {
    QSet<QString> files;
    // Upper-casing makes "A.admx" and "a.ADMX" count as one file.
    for (const ADMXLoadErrorRow& row : rows) files.insert(row.File.toUpper());
    return files.size();
}
}  // namespace

// Needs at least one part to make a sentence; the window is opened for two or more.
QString GatheredLoad::Summary() const {
    QStringList parts;
    if (!Messages.isEmpty()) parts << Counted(Messages.size(), "message", "messages");
    if (LoadErrors)
        parts << Counted(qsizetype(LoadErrorRows.size()), "load error", "load errors") + QStringLiteral(" in ") +
                     Counted(ErrorFiles(LoadErrorRows), "file", "files");
    if (ResolveErrors)
        parts << Counted(qsizetype(ResolveErrorRows.size()), "reference that did not resolve",
                         "references that did not resolve");
    if (PlusError)
        parts << Counted(PlusFiles.size(), "file with QWORD or multi-string values that are not shown",
                         "files with QWORD or multi-string values that are not shown");
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The last part is joined with "and", the ones before it with commas: three parts read "a,
        // b and c", two read "a and b".
        if (i > 0) text += i + 1 == parts.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += parts[i];
    }
    return QStringLiteral("Loading the ADMX files gave ") + text + QLatin1Char('.');
}

LoadMessages::LoadMessages(const GatheredLoad& load, QWidget* parent) : QDialog(parent), load_(load) {
    setObjectName(QStringLiteral("LoadMessages"));
    setWindowTitle(QStringLiteral("ADMX Load Messages"));
    setSizeGripEnabled(true);
    Label1 = new QLabel(load.Summary());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    List1 = new QListWidget;
    List1->setObjectName(QStringLiteral("List1"));
    // One row per message, its lines kept.
    for (QString m : load.Messages) {
        // The pairs go first: replacing single returns before them would turn each "\r\n" into two
        // line breaks.
        m.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        List1->addItem(m.trimmed());
    }
    List1->setCurrentRow(0);
    List1->setVisible(!load.Messages.isEmpty());
    LoadErrorsCmd = new QPushButton(QStringLiteral("Load Errors..."));
    LoadErrorsCmd->setObjectName(QStringLiteral("LoadErrorsCmd"));
    ResolveErrorsCmd = new QPushButton(QStringLiteral("Resolution Errors..."));
    ResolveErrorsCmd->setObjectName(QStringLiteral("ResolveErrorsCmd"));
    PlusCmd = new QPushButton(QStringLiteral("QWORD and Multistring Files..."));
    PlusCmd->setObjectName(QStringLiteral("PlusCmd"));
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    LoadErrorsCmd->setVisible(load.LoadErrors);
    ResolveErrorsCmd->setVisible(load.ResolveErrors);
    PlusCmd->setVisible(load.PlusError);
    connect(LoadErrorsCmd, &QPushButton::clicked, this, &LoadMessages::LoadErrorsCmd_Click);
    connect(ResolveErrorsCmd, &QPushButton::clicked, this, &LoadMessages::ResolveErrorsCmd_Click);
    connect(PlusCmd, &QPushButton::clicked, this, &LoadMessages::PlusCmd_Click);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {LoadErrorsCmd, ResolveErrorsCmd, PlusCmd, OKButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);
    resize(TwipsRect(0, 0, 10500, load.Messages.isEmpty() ? 1800 : 4500).size());
}

// Each report window drops its rows when it closes: it is given the load's
// own again at every opening.
void LoadMessages::LoadErrorsCmd_Click() {
    // The rows must be in the global list before the window opens, as it takes no argument.
    ADMXLoadErrorRows = load_.LoadErrorRows;
    ADMXReports.ShowLoadErrors();
    ADMXLoadErrorRows.clear();
}

void LoadMessages::ResolveErrorsCmd_Click() {
    ADMXResolveErrorRows = load_.ResolveErrorRows;
    ADMXReports.ShowResolveErrors();
}

void LoadMessages::PlusCmd_Click() { ADMXReports.ShowPlusError(); }

namespace {
int GatheringDepth = 0;
}  // namespace

// The depth is read before it is raised, so the scope that finds 0 is the outermost. An inner one
// changes nothing but the count, and its messages join the outer scope's list.
GatheredLoadMessages::GatheredLoadMessages(QWidget* parent) : parent_(parent), outermost_(GatheringDepth++ == 0) {
    if (!outermost_) return;
    messages_ = std::make_unique<QStringList>();
    // Reset before Holders is raised, or the reset would wipe the count.
    HeldADMXReports = {};
    ++HeldADMXReports.Holders;
    // The gathering Ui refers to the outer one, which this scope keeps.
    auto gathering = std::make_unique<GatheringUi>(CurrentUi(), *messages_);
    // SetUi hands back the previous Ui. Keeping it in outer_ keeps the reference inside the
    // GatheringUi valid until the destructor returns it.
    outer_ = SetUi(std::move(gathering));
}

GatheredLoadMessages::~GatheredLoadMessages() {
    // Lowered for inner scopes too, since each constructor raised it.
    --GatheringDepth;
    if (!outermost_) return;
    // Comes before anything is shown, or the message box below would be gathered again instead of
    // appearing.
    SetUi(std::move(outer_));
    GatheredLoad load;
    load.Messages = std::move(*messages_);
    // Copied and reset before the reports are shown, so that they are no longer held when they are
    // called for below.
    const HeldADMXReportsState held = HeldADMXReports;
    HeldADMXReports = {};
    // A held report counts only if it still has rows, which avoids opening an empty window.
    load.LoadErrors = held.LoadErrors && !ADMXLoadErrorRows.empty();
    load.ResolveErrors = held.ResolveErrors && !ADMXResolveErrorRows.empty();
    load.PlusError = held.PlusError;
    // The flags add as 0 or 1: two messages and a load-error report make 3 and open the window, a
    // lone message makes 1.
    const int shown = int(load.Messages.size()) + load.LoadErrors + load.ResolveErrors + load.PlusError;
    if (shown == 0) return;
    if (shown == 1) {
        // One thing to say: its own box or window, as without the gathering.
        if (!load.Messages.isEmpty()) MsgBox(load.Messages.front(), vbOKOnly);
        if (load.LoadErrors) ADMXReports.ShowLoadErrors();
        if (load.ResolveErrors) ADMXReports.ShowResolveErrors();
        if (load.PlusError) ADMXReports.ShowPlusError();
        return;
    }
    // Copied because LoadMessages refills the global lists from these rows each time a report is
    // opened.
    load.LoadErrorRows = ADMXLoadErrorRows;
    load.ResolveErrorRows = ADMXResolveErrorRows;
    if (load.PlusError) load.PlusFiles = QwordMultiStringFiles();
    LoadMessages window(load, parent_);
    ShowModal(&window);
    // Closed, as the load-error window is closed: the next load starts empty.
    ADMXLoadErrorRows.clear();
}
