/*
 * Shows a template load error with the text lines around it and lets the user go on, silence later
 * errors or stop the load. The constructor reads the parser's globals, so they must describe the
 * error before the window is built. The answer goes back through two flags, ADMSuppressErrors and
 * ADMAbortLoad, not through the dialog's result, since both closing buttons call accept.
 */
#include "templatemodel/ZShowError.h"

#include "foundation/OKGeneral.h"
#include "platform/Ui.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"

#include <QApplication>
#include <QResizeEvent>

ZShowError::ZShowError(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZShowError"));
    setWindowTitle(QStringLiteral("Load Error"));
    setSizeGripEnabled(true);
    // Placed by hand: the layout table moves the button frame on resizing.
    Label5 = MakeWrappedLabel(this, "Label5", QStringLiteral("Processing:"), TwipsRect(120, 120, 1095, 375));
    Label6 = MakeWrappedLabel(this, "Label6", QString(), TwipsRect(1800, 120, 2895, 375));
    Label2 = MakeWrappedLabel(this, "Label2", QStringLiteral("String In Error:"), TwipsRect(120, 480, 1095, 375));
    Label1 = MakeWrappedLabel(this, "Label1", QString(), TwipsRect(1800, 480, 2895, 375));
    Label3 = MakeWrappedLabel(this, "Label3", QStringLiteral("Expected Strings:"), TwipsRect(120, 840, 1335, 255));
    Label4 = MakeWrappedLabel(this, "Label4", QString(), TwipsRect(1800, 840, 7935, 495));
    ShowNoMoreBox = new QCheckBox(QStringLiteral("Don't Show Future Errors"), this);
    ShowNoMoreBox->setObjectName(QStringLiteral("ShowNoMoreBox"));
    ShowNoMoreBox->setGeometry(TwipsRect(120, 1320, 2175, 375));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(120, 1800, 9855, 5325));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFlat(true);
    Frame1->setGeometry(TwipsRect(2040, 7320, 6735, 495));
    OK = new QPushButton(QStringLiteral("Close"), Frame1);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(TwipsRect(1080, 0, 855, 375));
    OK->setDefault(true);
    Abort =
        MakeCommandButton(Frame1, QStringLiteral("Abort"), QStringLiteral("Abort Load"), TwipsRect(2160, 0, 1215, 375));
    Helper = MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(3600, 0, 855, 375));
    connect(OK, &QPushButton::clicked, this, &ZShowError::OK_Click);
    connect(Abort, &QPushButton::clicked, this, &ZShowError::Abort_Click);
    connect(Helper, &QPushButton::clicked, this, &ZShowError::Helper_Click);
    resize(10095 / TwipsPerPixel, 7830 / TwipsPerPixel);
    // Comes last because it fills the labels and the list made above and captures the layout at
    // the size just set.
    Form_Load();
}

void ZShowError::Form_Load() {
    Label1->setText(CurrentToken);
    Label4->setText(ADMErrorExpected);
    Label6->setText(ADMErrorStatement);
    const qint32 e = ADMTokenIndex >= 0 && size_t(ADMTokenIndex) < ADMTokens.size()
                         ? ADMTokens[size_t(ADMTokenIndex)].LineNumber
                         : 0;
    for (qint32 k = e - 10; k <= e + 5; ++k) {
        if (k < 1 || k > LineCount || k >= LineBuffer.size()) continue;
        List1->addItem(LineBuffer[k]);
        if (k == e) List1->setCurrentRow(List1->count() - 1);
    }
    // The buttons keep to the bottom, centred; nothing else moves.
    FormLayout.assign(1, LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    // Captured before the stored position is restored, so the layout is measured at the design
    // size.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
}

void ZShowError::Form_Activate() { ShowHelp(LoadErrorHelpTopic, true); }

void ZShowError::Form_Resize() { ResizeFormControls(this, FormLayout); }

void ZShowError::Form_Unload() { SaveFormPosition(this, QString()); }

void ZShowError::Abort_Click() {
    ADMAbortLoad = true;
    accept();
}

void ZShowError::OK_Click() {
    // The tick is read only here; Abort ignores it.
    if (ShowNoMoreBox->isChecked()) ADMSuppressErrors = true;
    accept();
}

void ZShowError::Helper_Click() { ShowHelp(LoadErrorHelpTopic, false); }

void ZShowError::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Until Form_Load has filled the layout there is nothing to move.
    if (!FormLayout.empty()) Form_Resize();
}

void ZShowError::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get several show events; the help is brought up for the first only.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void ZShowError::done(int result) {
    // accept, reject and closing the window all end in done, so the position is saved whichever
    // way the dialog goes.
    Form_Unload();
    QDialog::done(result);
}

void ShowZShowErrorWindow() {
    // Without an active window the parent is null and the dialog stands alone. As a local it is
    // destroyed once ShowModal has returned.
    ZShowError dialog(QApplication::activeWindow());
    ShowModal(&dialog);
}
