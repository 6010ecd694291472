/*
 * Builds the wizard's first step and carries out the choice the user clicks. CreateBut_Click lets
 * the editor save and clear its files, then creates or loads one through the TemplateWizardCalls
 * hooks or the policy list. CurrentFileName, or WizFileName for a policy's file, is emptied
 * beforehand, and one that is still empty afterwards means nothing was chosen. On success Chosen
 * opens step 2 modally, so ADMXEditing and WizardFileIndex must be right before it is called.
 */
#include "policyeditor/Wiz1.h"

#include "acquisition/GpoModel.h"
#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "policyeditor/Wiz1GetPol.h"
#include "policyeditor/Wiz2.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

Wiz1::Wiz1(QWidget* parent)
    : WizStep(parent, QStringLiteral("Wiz1"), QStringLiteral("ADM Template Wizard - 1 of 6 - ADM File Selector"),
              HelpContext, 8520, 5520) {
    WizAdvice->setGeometry(TwipsRect(960, 120, 4200, 3240));
    const QStringList captions{QStringLiteral("Create a New ADM file"), QStringLiteral("Load Existing ADM file"),
                               QStringLiteral("Create a New ADMX file"), QStringLiteral("Load Existing ADMX file"),
                               QStringLiteral("Load ADM  File from a Policy")};
    // The position in captions is the number CreateBut_Click switches on, so the two orders must
    // agree. Each button captures its own copy of i. The tops run from 120 to 2280 twips in steps
    // of 540.
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton* b = Button(QStringLiteral("CreateBut"), captions[i], 5400, 120 + i * 540, 3000);
        SetControlArrayMember(b, QStringLiteral("CreateBut"), short(i));
        connect(b, &QPushButton::clicked, this, [this, i] { CreateBut_Click(i); });
        CreateBut.push_back(b);
    }
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("ADM File:-"), TwipsRect(120, 3480, 1080, 285));
    ADMName = MakeWrappedLabel(this, "ADMName", QStringLiteral("None"), TwipsRect(1260, 3480, 7140, 780));
    ADMName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NextBut = Button(QStringLiteral("NextBut"), QStringLiteral("Create/Edit Categories"), 2640, 4680, 2520);
    CloseBut = Button(QStringLiteral("CloseBut"), QStringLiteral("Close"), 5280, 4680, 1440);
    Helper = Button(QStringLiteral("Helper"), QStringLiteral("Help"), 6840, 4680, 1440);
    NextBut->setEnabled(false);
    connect(NextBut, &QPushButton::clicked, this, &Wiz1::NextBut_Click);
    connect(CloseBut, &QPushButton::clicked, this, &Wiz1::CloseBut_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz1::Helper_Click);
    // Comes last because it needs the buttons and the advice text to exist.
    Form_Load();
}

void Wiz1::Form_Load() {
    // Centred on the screen each time: the first step has no saved place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // A 600 pixel wide window on a 1920 pixel wide area starting at 0 is placed at 660. The
        // lower limit of 0 keeps the title bar reachable when the window is larger than the area.
        move(std::max(0, s.left() + (s.width() - width()) / 2), std::max(0, s.top() + (s.height() - height()) / 2));
    }
    QStringList advice{QStringLiteral("You must select an ADM file to edit."),
                       QString(),
                       QStringLiteral("You can:-"),
                       QString(),
                       QStringLiteral(" - Create a new ADM file"),
                       QStringLiteral(" - Select an existing ADM file")};
    // Without loaded GPO data there is no policy to take a file from, so the fifth choice is
    // hidden and the advice leaves it out.
    if (!GPODataLoaded) {
        CreateBut[4]->hide();
    } else {
        advice << QStringLiteral(" - Select an ADM file used in an") << QStringLiteral("   existing Policy")
               << QString() << QStringLiteral("Note: Not all functions are available within this Wizard");
    }
    SetAdvice(advice);
}

void Wiz1::CreateBut_Click(int index) {
    // A cancelled save prompt ends here, before anything is cleared, so the file chosen earlier
    // stays in place.
    if (!TemplateWizardCalls.CommitChanges()) return;
    TemplateWizardCalls.ClearIt_Click();
    // The earlier file is gone from the editor now. Until a choice succeeds, step 2 must stay out
    // of reach.
    NextBut->setEnabled(false);
    ADMName->setText(QStringLiteral("None"));
    // The .adm choices take the last entry of TemplateFiles as the file just added: with 4 entries
    // that is index 3. It must be called after the file was added.
    auto lastFile = [] { return qint32(TemplateFiles.size()) - 1; };
    switch (index) {
        case 0:
            ADMName->setText(QStringLiteral("Un-named"));
            TemplateWizardCalls.AddNew_Click();
            WizardFileIndex = lastFile();
            ADMXEditing = false;
            Chosen(QStringLiteral("Un-named"));
            return;
        case 1:
            CurrentFileName.clear();
            TemplateWizardCalls.AddFile_Click();
            // The command returns no result, so the name left empty is the sign that no file was
            // loaded.
            if (CurrentFileName.isEmpty()) return;
            WizardFileIndex = lastFile();
            ADMXEditing = false;
            Chosen(CurrentFileName);
            return;
        case 2:
        case 3: {
            CurrentFileName.clear();
            if (index == 2)
                TemplateWizardCalls.AddNewADMX_Click();
            else
                TemplateWizardCalls.LoadADMXBut_Click();
            if (CurrentFileName.isEmpty()) return;
            ADMXEditing = true;
            // The ADMX choices do not set WizardFileIndex here, so it is checked against the table
            // before it is used as an index. Index 0 counts as no file.
            const bool readable = WizardFileIndex > 0 && size_t(WizardFileIndex) < TemplateFiles.size() &&
                                  !TemplateFiles[size_t(WizardFileIndex)].ReadFailed;
            if (index == 3 && !readable) {
                // A file that did not read has no branch: step 2 would show nothing to edit.
                MsgBox(QStringLiteral("The ADMX file ") + CurrentFileName +
                           QStringLiteral(" could not be read, so it cannot be edited in this Wizard."),
                       vbOKOnly);
                return;
            }
            Chosen(CurrentFileName);
            return;
        }
        case 4: {
            WizFileName.clear();
            {
                // The list writes its result into this step's WizFileName, WizPolName and
                // WizDirName. The inner block destroys the window before the file is loaded.
                Wiz1GetPol list(*this);
                ShowModal(&list);
            }
            if (WizFileName.isEmpty()) return;
            EditorGPOIndex = 0;
            const QString name = QStringLiteral("ADM file '") + WizFileName + QStringLiteral("' from Policy '") +
                                 WizPolName + QStringLiteral("'");
            ADMName->setText(name);
            // WizDirName is joined with a backslash here, so it is expected without one at its
            // end.
            CurrentFileName = WizDirName + QLatin1Char('\\') + WizFileName;
            TemplateWizardCalls.SetCaption(QStringLiteral("Quintal - ") + CurrentFileName);
            TemplateTreeHost* tree = TemplateWizardCalls.Tree();
            if (!tree) return;
            ScopedWaitCursor busy;
            // A copy: the reader empties CurrentFileName while it reads.
            const QString path = CurrentFileName;
            LoadADMFile(path, *tree);
            CurrentFileName = path;
            ADMXEditing = false;
            WizardFileIndex = lastFile();
            SetAllImages(*tree);
            // Must come before Chosen, which returns only after step 2 is closed; otherwise the
            // wait cursor would stay on during the following steps.
            busy.Restore();
            Chosen(name);
            return;
        }
        default: return;
    }
}

// Enabling NextBut first means that the user who comes back from step 2 can open it again for the
// same file without another choice.
void Wiz1::Chosen(const QString& name) {
    ADMName->setText(name);
    NextBut->setEnabled(true);
    NextBut_Click();
}

void Wiz1::NextBut_Click() {
    // Each click builds a fresh Wiz2 that lives only while it is shown. It holds a reference to
    // this step, which outlives it because ShowModal blocks.
    Wiz2 next(*this);
    PlaceNext(&next, true);
    ShowModal(&next);
}

void Wiz1::CloseBut_Click() { accept(); }
