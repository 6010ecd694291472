#pragma once
// "Combo Properties": a COMBOBOX part: its label, key and value name, the
// list of suggestions with at most one marked "Default", the required, OEM
// convert, expandable and sorted flags, a maximum length and its client
// extension. The list is the working copy of the suggestions until OK.
#include "parteditors/PartEditorFrame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ZEditCombo : public PartEditorFrame {
    Q_OBJECT
public:
    explicit ZEditCombo(QWidget* host);

    static constexpr int HelpContext = 670;

    QLabel* Label1;
    QLineEdit* Title;
    QLabel* Label2;
    QLineEdit* RegKey;
    QLabel* Label3;
    QLineEdit* RegKeyValueName;
    QPushButton* BrowseReg;
    QGroupBox* UsingTheWizard;
    QLabel* NumericLabel8;
    QComboBox* Clientext;
    QLabel* ClienttextExplain;
    QCheckBox* ComboRequired;
    QCheckBox* ComboOemconvert;
    QCheckBox* ComboExpandableText;
    QLabel* Label4;
    QLineEdit* ComboMaxLen;
    QGroupBox* ComboSuggestFrame;
    QTreeWidget* ComboSuggestionList;
    QLineEdit* ComboSuggestionText;
    QPushButton* ComboAddSuggestion;
    QPushButton* ComboDeleteSuggestion;
    QPushButton* ComboMakeDefault;
    QPushButton* ComboUpCmd;
    QPushButton* ComboDownCmd;
    QCheckBox* ComboSort;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    // Exchanges the selected suggestion (text and marker) with its
    // neighbour at step -1 or +1 and selects that neighbour.
    void ComboSwap(short step);
    void SetComboButtons();

    void ComboAddSuggestion_Click();
    void ComboDeleteSuggestion_Click();
    void ComboMakeDefault_Click();
    void ComboUpCmd_Click();
    void ComboDownCmd_Click();
    void ComboSort_Click();
    void ComboSuggestionText_Change();
    void ComboSuggestionList_ItemClick(QTreeWidgetItem* item);
    void BrowseReg_Click();
    void OkCmd_Click();

private:
    // Puts every row in its sorted place (case-insensitive, stable).
    void SortRows();
    // Moves one edited row to its sorted place among the others.
    void PlaceSortedRow(QTreeWidgetItem* row);
    // Set while a row's text is copied into the box, so the copy is not written back.
    bool copyingRow_ = false;
};
