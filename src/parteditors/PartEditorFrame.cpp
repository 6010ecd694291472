#include "parteditors/PartEditorFrame.h"

#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/TemplateModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PartEditorFrame::PartEditorFrame(QWidget* host, const QString& objectName, const QString& caption, int helpTopic,
                                 QWidget* parent)
    : QDialog(parent ? parent : host), host_(host), helpTopic_(helpTopic) {
    setObjectName(objectName);
    setWindowTitle(caption);
}

void PartEditorFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowHelp(helpTopic_, true);
}

void PartEditorFrame::PlaceBesideHost() {
    if (host_) {
        const QPoint at = host_->frameGeometry().topLeft();
        move(at.x() + 300 / TwipsPerPixel, at.y() + 300 / TwipsPerPixel);
    }
    KeepFormOnScreen(this);
}

void PartEditorFrame::PrefillKey(QLineEdit* keyBox) {
    if (keyBox->text().isEmpty()) keyBox->setText(DefaultRegKey);
}

void PartEditorFrame::TakeDefaultKey(const QString& key) {
    if (DefaultRegKey.isEmpty()) DefaultRegKey = key;
}

QString PartEditorFrame::ClientExtExplanation(const QString& text) {
    QString explain;
    for (size_t i = 1; i < ExtDescriptor.size(); ++i)
        if (ExtDescriptor[i].GUID.compare(text, Qt::CaseInsensitive) == 0)
            explain = QLatin1Char('(') + ExtDescriptor[i].Name + QLatin1Char(')');
    return explain;
}

void PartEditorFrame::SetUpClientExt(QComboBox* combo, QLabel* caption, QLabel* explain) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    FillExtensionCombo(combo);
    combo->setEditText(QString());
    // Typing and choosing both end in editTextChanged.
    QObject::connect(combo, &QComboBox::editTextChanged, explain,
                     [explain](const QString& text) { explain->setText(ClientExtExplanation(text)); });
    if (WizardActive) {
        combo->hide();
        if (caption) caption->hide();
        explain->hide();
    }
}

void PartEditorFrame::WatchKeyBox(QLineEdit* keyBox) {
    connect(keyBox, &QLineEdit::textChanged, this, [keyBox] {
        if (!keyBox->text().startsWith(QLatin1Char('\\'))) return;
        MsgBox(QStringLiteral("Registry key cannot start with '\\':"), vbOKOnly);
        // Setting the text runs this again: one message per backslash.
        keyBox->setText(keyBox->text().mid(1));
    });
}

bool PartEditorFrame::BrowseForKey(QLineEdit* keyBox, QLineEdit* valueBox) {
    BrowseRegistryForKey(keyBox, valueBox);
    return CancelFlag == 0;
}

bool PartEditorFrame::RefuseEmptyKey(QLineEdit* keyBox, bool trim) {
    if (trim) keyBox->setText(keyBox->text().trimmed());
    if (!keyBox->text().trimmed().isEmpty()) return true;
    return Refuse(QStringLiteral("You must define a registry Key"), keyBox);
}

bool PartEditorFrame::Refuse(const QString& message, QWidget* field) {
    MsgBox(message, vbOKOnly);
    if (field) field->setFocus();
    return false;
}

void PartEditorFrame::FinishOk() {
    CancelFlag = 0;
    closing_ = true;
    accept();
}

void PartEditorFrame::Cancel_Click() {
    CancelFlag = VbTrue;
    closing_ = true;
    QDialog::reject();
}

void PartEditorFrame::reject() {
    // The close box and Escape: a Cancel, also after a browse cleared the flag.
    if (closing_) {
        QDialog::reject();
        return;
    }
    Cancel_Click();
}

void PartEditorFrame::Helper_Click() { ShowHelp(helpTopic_, false); }

void PartEditorFrame::MakeEndButtons(QWidget* parent, int left, int top, QPushButton*& ok, QPushButton*& cancel,
                                     QPushButton*& helper) {
    ok = MakeCommandButton(parent, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(left, top, 1215, 375));
    cancel = MakeCommandButton(parent, QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                               TwipsRect(left + 1335, top, 1215, 375));
    helper = MakeCommandButton(parent, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(left + 2670, top, 1215, 375));
    connect(cancel, &QPushButton::clicked, this, &PartEditorFrame::Cancel_Click);
    connect(helper, &QPushButton::clicked, this, &PartEditorFrame::Helper_Click);
}
