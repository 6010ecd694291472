#include "parteditors/PartEditors.h"

#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "parteditors/ZEditText.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

namespace {
template <class Editor>
bool Show(QWidget* host) {
    Editor editor(host);
    ShowModal(&editor);
    return true;
}
}  // namespace

bool ShowPartEditor(short partType, bool multiKey, QWidget* host) {
    switch (partType) {
        case PartText: return Show<ZEditText>(host);
        case PartDropDownList: return multiKey ? Show<ZEditDropListMulti>(host) : Show<ZEditDropList>(host);
        default: return false;
    }
}
