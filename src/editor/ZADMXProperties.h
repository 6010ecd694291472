#pragma once
// "ADMX Properties": the header of one ADMX file of the model (description,
// fallback culture, target namespace, revisions, superseded .adm file) and
// the files it references. OK writes the header back, marks the file
// changed, loads referenced files that are not shown yet and clears
// CancelFlag; Cancel sets it and writes nothing.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "templatemodel/TemplateTree.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class ZADMXProperties : public PositionSavedOnClose<DialogHelpOnShowEvents<ZADMXProperties>> {
    Q_OBJECT
public:
    // fileIndex: the main window's SelectedADMXIndex; window: the tree the
    // referenced files are loaded into.
    ZADMXProperties(qint32 fileIndex, TemplateTreeHost& window, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1130;
    // The text a referenced namespace that no catalogued file declares shows
    // in the "ADMX file" column; its own prefix and namespace are kept.
    static inline const QString UnresolvedFileText = QStringLiteral("(no file)");

    std::vector<QLabel*> Label1;  // read-only values, by their captions' indexes
    std::vector<QLabel*> Label2;  // captions
    QLineEdit* Description;
    QComboBox* FallBackCultures;
    QLineEdit* Prefix;
    QLineEdit* Namespace;
    QLineEdit* SuperSededText;
    QLineEdit* ADMLVersion;
    QLineEdit* ADMXVersion;
    QGroupBox* Frame1;  // "ADMX Properties"
    QGroupBox* Frame2;  // "ADML properties"
    QTreeWidget* ListView1;
    QPushButton* AddBut;
    std::vector<QPushButton*> Command1;  // 0 "OK", 1 "Cancel"
    QPushButton* HelpButton;

    void Form_Load();
    void Command1_Click(short Index);
    void AddBut_Click();
    void HelpButton_Click();
    void Form_Activate();
    void Form_Resize();

    // The ".adm" rule of the superseded file name.
    static QString SupersededName(const QString& text);

    void done(int result) override;

private:
    qint32 file_;
    TemplateTreeHost& window_;
    std::vector<FormLayoutEntry> FormLayout;
};

// The properties of ADMX file `file` of the tree, modal over the template
// editor that owns the tree, which takes the file as its selected one.
void ShowADMXProperties(TemplateTreeHost& host, qint32 file);
