#pragma once
// "\"Supported Text\" Edit": every supportedOn definition with its ID, its
// file and its text (a developer's view; the template editor's Developer
// menu opens it).
#include <QDialog>

class QTreeWidget;

class ZSupported : public QDialog {
    Q_OBJECT
public:
    explicit ZSupported(QWidget* parent = nullptr);

    QTreeWidget* ListView1;

    void Form_Load();

protected:
    void resizeEvent(QResizeEvent* event) override;

public:
    void done(int result) override;
};
