#pragma once
// The template save dialog answered as a user answers it: the rows of the
// files to save ticked, the others unticked, then one of its buttons.
#include "TestWorld.h"
#include "writers/ZSaveADMFiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <QPushButton>
#include <QTreeWidget>

// Ticks the rows whose file name (as the list shows it) wanted takes and
// unticks the others.
inline void TickOnly(ZSaveADMFiles& s, const std::function<bool(const QString&)>& wanted) {
    for (int r = 0; r < s.ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = s.ListView1->topLevelItem(r);
        row->setCheckState(0, wanted(row->text(1)) ? Qt::Checked : Qt::Unchecked);
    }
}
inline void TickOnly(ZSaveADMFiles& s, const QString& name) {
    TickOnly(s, [&name](const QString& shown) { return shown == name; });
}

// The next save dialog answered by answer, which presses one of its
// buttons; the dialog ends with the result that leaves it.
inline void AnswerSaveDialog(std::function<void(ZSaveADMFiles&)> answer) {
    testworld::Ui().AnswerModal(
        [answer](QDialog* d) {
            auto* s = qobject_cast<ZSaveADMFiles*>(d);
            EXPECT_NE(s, nullptr) << d->metaObject()->className();
            if (s) answer(*s);
            return d->result();
        },
        "ZSaveADMFiles");
}

// The next save dialog answered with only the file name ticked and the
// button pressed (1 "Save ", 2 "Save As").
inline void AnswerSaveTickingOnly(const QString& name, short button = 1) {
    AnswerSaveDialog([name, button](ZSaveADMFiles& s) {
        TickOnly(s, name);
        s.OkCmd[size_t(button)]->click();
    });
}
