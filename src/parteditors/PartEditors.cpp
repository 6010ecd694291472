#include "parteditors/PartEditors.h"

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
    Q_UNUSED(multiKey);
    switch (partType) {
        case PartText: return Show<ZEditText>(host);
        default: return false;
    }
}
