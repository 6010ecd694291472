#pragma once
// A developer's test of the XML reader: parses the file named in the box and
// shows the reader's message when it does not parse, or why it could not be
// read.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TestXML : public QDialog {
    Q_OBJECT
public:
    explicit TestXML(QWidget* parent = nullptr);

    QLineEdit* Text1;  // the file's full path
    QPushButton* Command1;

    void Command1_Click();
};

// The test window, modal over the main template editor.
void ShowTestXMLWindow();
