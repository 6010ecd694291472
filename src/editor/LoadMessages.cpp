#include "editor/LoadMessages.h"

#include "foundation/WindowsMngmt.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Forwards to the Ui that was in use; gathers the OK-only boxes.
class GatheringUi : public Ui {
public:
    GatheringUi(Ui& outer, QStringList& messages) : outer_(outer), messages_(messages) {}
    int MsgBox(const QString& prompt, int style, const QString& title) override {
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
}  // namespace

LoadMessages::LoadMessages(const QStringList& messages, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoadMessages"));
    setWindowTitle(QStringLiteral("ADMX Load Messages"));
    setSizeGripEnabled(true);
    Label1 = new QLabel(QStringLiteral("Loading the ADMX files gave %1 messages:").arg(messages.size()));
    Label1->setObjectName(QStringLiteral("Label1"));
    List1 = new QListWidget;
    List1->setObjectName(QStringLiteral("List1"));
    // One row per message, its lines joined.
    for (QString m : messages) List1->addItem(m.replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified());
    List1->setCurrentRow(0);
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    resize(TwipsRect(0, 0, 10500, 4500).size());
}

GatheredLoadMessages::GatheredLoadMessages(QWidget* parent) : parent_(parent), messages_(new QStringList) {
    // The gathering Ui refers to the outer one, which this scope keeps.
    auto gathering = std::make_unique<GatheringUi>(CurrentUi(), *messages_);
    outer_ = SetUi(std::move(gathering));
}

GatheredLoadMessages::~GatheredLoadMessages() {
    SetUi(std::move(outer_));
    const QStringList messages = std::move(*messages_);
    delete messages_;
    if (messages.size() == 1) {
        MsgBox(messages.front(), vbOKOnly);
    } else if (messages.size() > 1) {
        LoadMessages window(messages, parent_);
        ShowModal(&window);
    }
}
