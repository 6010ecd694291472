#pragma once
// "\"Supported Text\" Edit": every supportedOn definition with its file and
// its display text in every language of the ADML editor's load, so that a
// translator sees which languages lack a text. Read-only; opened modally
// over the ADML editor from its Developer menu, after the load.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

class ZADMLSupported : public DialogLayoutEvents<ZADMLSupported> {
    Q_OBJECT
    friend class DialogLayoutEvents<ZADMLSupported>;

public:
    explicit ZADMLSupported(QWidget* parent = nullptr);

    QTreeWidget* ListView1;

    void Form_Load();
    void ListSupportedTexts();
    // column: the clicked header's position, from 1.
    void ListView1_ColumnClick(int column);

    void done(int result) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
    static std::vector<FormLayoutEntry>& LayoutOf(ZADMLSupported& form) { return form.FormLayout; }
};
