/*
 * Maps a part-type code to its dialog class, builds that dialog on the stack, runs it modally and
 * destroys it on return. A caller learns how the edit ended from the shared edit state, since the
 * bool tells only whether the code has an editor.
 */
#include "parteditors/PartEditors.h"

#include "parteditors/ZEditCheckBox.h"
#include "parteditors/ZEditCombo.h"
#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "parteditors/ZEditList.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditText.h"
#include "parteditors/ZEditTextBox.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

namespace {
template <class Editor>
bool Show(QWidget* host) {
    // The check box and combo editors load their record while being constructed, so EditPartIndex
    // must be set before this.
    Editor editor(host);
    ShowModal(&editor);
    return true;
}
}  // namespace

bool ShowPartEditor(short partType, bool multiKey, QWidget* host) {
    switch (partType) {
        case PartText: return Show<ZEditText>(host);
        case PartDropDownList: return multiKey ? Show<ZEditDropListMulti>(host) : Show<ZEditDropList>(host);
        case PartEditText: return Show<ZEditTextBox>(host);
        case PartNumeric: return Show<ZEditNumeric>(host);
        case PartListBox: return Show<ZEditList>(host);
        case PartComboBox: return Show<ZEditCombo>(host);
        case PartCheckBox: return Show<ZEditCheckBox>(host);
        default: return false;
    }
}

void ShowPartEditorOrRefuse(short partType, bool multiKey, QWidget* host) {
    if (!ShowPartEditor(partType, multiKey, host)) MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly);
}
