/*
 * Asks for the text of a supportedOn entry, either changing an existing one or creating a new one.
 * Which of the two it is depends on whether the owner's EditHeadSupportedText holds text at
 * construction, so the caller must set that member, LocCountSupported and CountNotAccurate first.
 * The constructor moves the text into the edit field and empties the member, and only
 * Command1_Click fills it again. A member that is not empty afterwards therefore means OK.
 */
#include "policyeditor/zEditSupportedtext.h"

#include "admx/ADMXTree.h"
#include "foundation/WindowsMngmt.h"
#include "policyeditor/ZFullEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {
// n counts the other policies that share the entry, and zero or less reads as unused. With n = 3
// and an exact count the text is "** Warning. 3 other Policies use this definition and will also
// be changed **"; notAccurate limits the claim to the loaded policies.
QString SharedUseText(qint32 n, bool notAccurate) {
    if (n <= 0)
        return notAccurate ? QStringLiteral("This defintion is not used by any of other Policy that has been loaded")
                           : QStringLiteral("This defintion is not used by any of other Policy");
    if (n == 1)
        return notAccurate
                   ? QStringLiteral(
                         "** Warning.  1 other of the loaded Policies uses this definition and will also be changed **")
                   : QStringLiteral("** Warning.  1 other Policy uses this definition and will also be changed **");
    return QStringLiteral("** Warning. ") + QString::number(n) +
           (notAccurate
                ? QStringLiteral(" other of the loaded Policies use this definition and will also be changed **")
                : QStringLiteral(" other Policies use this definition and will also be changed **"));
}

// Hands the label back so that it can wrap the call that creates it. Only this label's own palette
// is changed.
QLabel* Red(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(p);
    return label;
}
}  // namespace

zEditSupportedtext::zEditSupportedtext(ZFullEdit& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("zEditSupportedtext"));
    Label1 = MakeWrappedLabel(this, "Label1", QString(), TwipsRect(120, 120, 7695, 450));
    UsedByOthers = Red(MakeWrappedLabel(
        this, "UsedByOthers", QStringLiteral(" This entry may be used in other ADMX files that have not been loaded"),
        TwipsRect(240, 600, 7575, 300)));
    Warning = Red(MakeWrappedLabel(this, "Warning",
                                   QStringLiteral(" This entry is not held in this ADMX file, it is held in "),
                                   TwipsRect(240, 960, 7575, 300)));
    UsedByOthers->hide();
    Warning->hide();
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(720, 1320, 6135, 315));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("OK"), TwipsRect(2400, 1920, 1215, 495));
    Command2 =
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral("Cancel"), TwipsRect(3840, 1920, 1215, 495));
    Command1->setDefault(true);
    Label3 = MakeWrappedLabel(this, "Label3", QStringLiteral("Note: "), TwipsRect(120, 2520, 1000, 300));
    Label2 = MakeWrappedLabel(this, "Label2",
                              QStringLiteral("You can access definitions in other ADMX files by adding the file as a "
                                             "'Referenced ADMX File'."),
                              TwipsRect(360, 2880, 7455, 540));
    Label4 = MakeWrappedLabel(
        this, "Label4", QStringLiteral(" Go to the properties for this ADMX file and add the required ADMX file."),
        TwipsRect(360, 3480, 7455, 300));
    connect(Command1, &QPushButton::clicked, this, &zEditSupportedtext::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &zEditSupportedtext::Command2_Click);

    if (!owner_.EditHeadSupportedText.isEmpty()) {
        setWindowTitle(QStringLiteral("Edit existing SupportedOn Entry"));
        // The hint about files that are not loaded appears only when the count may have missed
        // some policies.
        UsedByOthers->setVisible(owner_.CountNotAccurate);
        Label1->setText(SharedUseText(owner_.LocCountSupported, owner_.CountNotAccurate));
    } else {
        setWindowTitle(QStringLiteral("Create New SupportedOn Entry"));
        Label1->setText(
            QStringLiteral("This will create a new SupportedOn entry that can be used for this and other policies"));
    }
    Text1->setText(owner_.EditHeadSupportedText);
    // Must follow the copy into Text1. From here on Cancel and the close box need do nothing,
    // since the empty member already says that nothing was accepted.
    owner_.EditHeadSupportedText.clear();
    move(owner_.pos() + QPoint(200 / TwipsPerPixel, 200 / TwipsPerPixel));
    const bool admx = ADMXEditing;
    Label2->setVisible(admx);
    Label3->setVisible(admx);
    Label4->setVisible(admx);
    // In twips: 4480 with the three notes, 3120 without. The shorter form still clears the
    // buttons, which end at 1920 + 495 = 2415.
    const int height = admx ? 3480 + 1000 : 1920 + 1200;
    setFixedSize(TwipsRect(0, 0, 8055, height).size());
}

void zEditSupportedtext::Command1_Click() {
    // An empty answer would look like Cancel to the caller, so an emptied field is returned as a
    // single blank.
    if (Text1->text().isEmpty()) Text1->setText(QStringLiteral(" "));
    owner_.EditHeadSupportedText = Text1->text();
    accept();
}

void zEditSupportedtext::Command2_Click() { reject(); }
