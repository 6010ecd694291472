/*
 * Copies the template model's arrays into eleven lists of display texts, one builder per list.
 * BuildTemplateModelLists pushes a list with its captions and alignment, then at once has the
 * matching builder append rows to it, so the rows land in the list just pushed. The model's arrays
 * are walked from index 1, and links between them (strings, files, actions) are looked up with a
 * range check, so an index outside the array leaves cells empty. Caption and value meet only by
 * column number: moving one means moving the other.
 */
#include "diagnostics/ModelInspectorRows.h"

#include "templatemodel/TemplateModel.h"

namespace {

// The list's captions by column (1-based); the others stay empty.
InspectorRows List(const char* caption, std::initializer_list<std::pair<int, const char*>> headers,
                   std::initializer_list<int> rightAligned) {
    InspectorRows rows = EmptyInspectorRows(ModelInspectorColumns);
    rows.Caption = QString::fromLatin1(caption);
    // Unlike Set, this indexes directly: a caption's column must lie in 1 to
    // ModelInspectorColumns.
    for (const auto& [column, text] : headers) rows.Headers[column - 1] = QString::fromLatin1(text);
    for (int column : rightAligned) rows.RightAligned[size_t(column - 1)] = 1;
    return rows;
}

// Right alignment goes by position, whatever the list holds there: in the DropLists column 4 is a
// text and still ends up on the right.
const std::initializer_list<int> kMiddleRight = {4, 5, 6, 7};

template <class T>
const T* At(const std::vector<T>& array, qint64 index) {
    // Index 0 passes here; lookups where 0 means no entry turn it away first. The signed
    // comparison catches negative indexes before the cast to size_t.
    return index >= 0 && index < qint64(array.size()) ? &array[size_t(index)] : nullptr;
}

QString StringText(qint32 index) {
    // Index 0 stands for no string, so it shows as empty just like an index past the table.
    const StringEntry* s = index > 0 ? At(StringTable, index) : nullptr;
    return s ? s->Text : QString();
}

QString FileName(qint32 index) {
    const TemplateFileEntry* f = index > 0 ? At(TemplateFiles, index) : nullptr;
    return f ? f->Name : QString();
}

void AddFiles(InspectorRows& list) {
    // Rows start with entry 1, so j doubles as the file's index in the model; an empty array
    // simply adds no rows.
    for (size_t j = 1; j < TemplateFiles.size(); ++j) {
        const TemplateFileEntry& f = TemplateFiles[j];
        list.AddRow();
        list.Set(1, TemplateFileBaseName(qint32(j)));
        list.Set(2, f.Target.Namespace);
        list.Set(3, f.Target.Prefix);
        // No using list at all leaves the count empty; an empty one is 0.
        if (!f.Using.empty()) list.Set(4, NumberCell(qint64(f.Using.size()) - 1));
        // Entry k goes to columns 2k+3 and 2k+4: the first to 5 and 6, the second to 7 and 8, the
        // seventh to 17 and 18. Set drops column 18 and beyond, so the list ends at the seventh
        // namespace.
        for (size_t k = 1; k < f.Using.size(); ++k) {
            list.Set(int(2 * k + 3), f.Using[k].Namespace);
            list.Set(int(2 * k + 4), f.Using[k].Prefix);
        }
        // Written after the using entries: from the third one on it takes
        // the place of that entry's prefix.
        list.Set(10, f.MinRequiredRevision);
    }
}

// Fills four columns from firstColumn on, or six when withKey puts key and value name in front:
// policies use 7 to 10, check boxes 7 to 12. An index outside ActionList leaves them all empty.
// Element 0 of Value and ValueType is the on side, element 1 the off side, as the captions have
// it.
void AddAction(InspectorRows& list, int firstColumn, qint32 index, bool withKey) {
    const ActionEntry* a = At(ActionList, index);
    if (!a) return;
    int c = firstColumn;
    if (withKey) {
        list.Set(c++, a->Key);
        list.Set(c++, a->ValueName);
    }
    list.Set(c++, a->Value[0]);
    list.Set(c++, a->Value[1]);
    list.Set(c++, NumberCell(a->ValueType[0]));
    list.Set(c, NumberCell(a->ValueType[1]));
}

void AddPolicies(InspectorRows& list) {
    // The smaller of the counter and the array's last index is the bound. The size is made signed
    // before 1 is taken off: an empty array gives -1 and no rows instead of a huge count.
    const qint64 count = std::min<qint64>(PolicyCount, qint64(PolicyArray.size()) - 1);
    for (qint64 i = 1; i <= count; ++i) {
        const PolicyEntry& p = PolicyArray[size_t(i)];
        list.AddRow();
        list.Set(1, p.Name);
        // Classes and parent references sit in arrays of their own, matched by the policy's index;
        // each is checked by its own size, and a missing entry leaves the cell empty.
        if (i < PolicyClasses.size()) list.Set(2, PolicyClasses[i]);
        if (i < PolicyParentRefs.size()) list.Set(3, PolicyParentRefs[i]);
        list.Set(5, NumberCell(p.NumValues));
        list.Set(6, NumberCell(p.FirstValue));
        // Only the policy's first action is shown; column 5 tells how many there are.
        AddAction(list, 7, p.FirstValue, false);
    }
}

void AddItem(InspectorRows& list, int column, const DropDownListPart& part, size_t item) {
    // Only the inner list at 1 is shown. Both levels are checked, so a drop-down with a single
    // item leaves the second pair of columns empty.
    if (part.Items.size() < 2 || item >= part.Items[1].size()) return;
    list.Set(column, NumberCell(part.Items[1][item].ValueType));
    list.Set(column + 1, part.Items[1][item].Value);
}

void AddDropLists(InspectorRows& list) {
    for (size_t i = 1; i < DropDownListParts.size(); ++i) {
        const DropDownListPart& d = DropDownListParts[i];
        list.AddRow();
        list.Set(1, d.Text);
        list.Set(2, NumberCell(qint64(i)));
        list.Set(3, FlagCell(d.NoSort));
        list.Set(4, d.ClientExt);
        list.Set(5, NumberCell(d.Default));
        // Blank means the vector is empty, 0 that it holds nothing but entry 0; with entries 0 to
        // 3 the cell reads 3.
        if (!d.KeyList.empty()) list.Set(6, NumberCell(qint64(d.KeyList.size()) - 1));
        if (!d.ItemNames.empty()) list.Set(7, NumberCell(qint64(d.ItemNames.size()) - 1));
        if (d.KeyList.size() > 1) {
            list.Set(8, d.KeyList[1].Key);
            list.Set(9, d.KeyList[1].ValueName);
        }
        // Item names are indexes into StringTable, so the text has to be looked up.
        if (d.ItemNames.size() > 1) list.Set(10, StringText(d.ItemNames[1]));
        AddItem(list, 11, d, 1);
        AddItem(list, 13, d, 2);
    }
}

void AddNumerics(InspectorRows& list) {
    for (size_t i = 1; i < NumericParts.size(); ++i) {
        const NumericPart& n = NumericParts[i];
        list.AddRow();
        list.Set(1, n.Text);
        list.Set(2, NumberCell(qint64(i)));
        list.Set(3, n.Key);
        list.Set(4, n.ValueName);
        list.Set(5, n.ClientExt);
        // Default, Max and Min are already texts in the model and go in as they stand.
        list.Set(6, n.Default);
        list.Set(7, n.Max);
        list.Set(8, n.Min);
        list.Set(9, FlagCell(n.TxtConvert));
    }
}

void AddTexts(InspectorRows& list) {
    for (size_t i = 1; i < TextParts.size(); ++i) {
        list.AddRow();
        list.Set(1, TextParts[i].Text);
    }
}

void AddCheckBoxes(InspectorRows& list) {
    for (size_t i = 1; i < CheckBoxParts.size(); ++i) {
        const CheckBoxPart& c = CheckBoxParts[i];
        list.AddRow();
        list.Set(1, c.Text);
        list.Set(2, NumberCell(qint64(i)));
        list.Set(3, c.ClientExt);
        list.Set(4, FlagCell(c.DefChecked));
        list.Set(5, NumberCell(c.FirstAction));
        list.Set(6, NumberCell(c.NumActions));
        // With the key, unlike the policies: the action's own key and value name take columns 7
        // and 8.
        AddAction(list, 7, c.FirstAction, true);
    }
}

void AddTextBoxes(InspectorRows& list) {
    for (size_t i = 1; i < EditTextParts.size(); ++i) {
        const EditTextPart& e = EditTextParts[i];
        list.AddRow();
        list.Set(1, e.Text);
        list.Set(2, e.Key);
        list.Set(3, e.ValueName);
        list.Set(4, FlagCell(e.Required));
        list.Set(5, e.ClientExt);
        list.Set(6, NumberCell(e.MaxLen));
        // The part's number stands last here, not in column 2 as in the drop-down, numeric and
        // check box lists.
        list.Set(7, NumberCell(qint64(i)));
    }
}

void AddCategories(InspectorRows& list) {
    for (size_t i = 1; i < Categories.size(); ++i) {
        const CategoryEntry& c = Categories[i];
        list.AddRow();
        list.Set(2, c.Key);
        // FirstPolicy and LastPolicy are indexed by side: 0 fills the M columns, 1 the U columns.
        list.Set(3, NumberCell(c.FirstPolicy[0]));
        list.Set(4, NumberCell(c.LastPolicy[0]));
        list.Set(5, NumberCell(c.FirstPolicy[1]));
        list.Set(6, NumberCell(c.LastPolicy[1]));
        list.Set(7, c.Name);
        list.Set(8, StringText(c.DisplayName));
    }
}

void AddListBoxes(InspectorRows& list) {
    for (size_t i = 1; i < ListBoxParts.size(); ++i) {
        const ListBoxPart& l = ListBoxParts[i];
        list.AddRow();
        list.Set(1, l.Text);
        list.Set(2, l.Key);
        list.Set(3, FlagCell(l.Additive));
        list.Set(4, l.ClientExt);
        list.Set(5, FlagCell(l.NoSort));
        list.Set(6, l.ValuePrefix);
        list.Set(7, FlagCell(l.ExplicitValue));
    }
}

void AddSupportedOn(InspectorRows& list) {
    for (size_t i = 1; i < SupportedArray.size(); ++i) {
        list.AddRow();
        list.Set(1, StringText(SupportedArray[i].DisplayName));
        // The file's full name with its extension, where the ADMXFiles list shows the base name.
        list.Set(3, FileName(SupportedArray[i].OwnerFile));
    }
}

void AddStrings(InspectorRows& list) {
    // Counts the rows first so the cells can be reserved in one go. A file with strings 101 to 150
    // adds 50; one starting at 0 and ending at 10 adds 10, since index 0 is skipped, as in the
    // loop below.
    qint64 total = 0;
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].LastString >= TemplateFiles[f].FirstString)
            total += TemplateFiles[f].LastString - std::max(TemplateFiles[f].FirstString, 1) + 1;
    // The clamp keeps an odd range from reserving without limit: at most four rows per table
    // entry, at 17 cells each. It is only a reservation, and the vector still grows past it if
    // more rows come.
    list.Cells.reserve(size_t(std::clamp<qint64>(total, 0, qint64(StringTable.size()) * 4)) *
                       size_t(ModelInspectorColumns));
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& file = TemplateFiles[f];
        // A file's range is cut to the table, so a last index beyond StringTable causes no read
        // past the end. Ranges that overlap list the shared strings once per file.
        const qint64 last = std::min<qint64>(file.LastString, qint64(StringTable.size()) - 1);
        for (qint64 s = std::max(file.FirstString, 1); s <= last; ++s) {
            list.AddRow();
            list.Set(1, StringTable[size_t(s)].ID);
            list.Set(2, file.Name);
            list.Set(3, StringTable[size_t(s)].Text);
        }
    }
}

}  // namespace

QString TemplateFileBaseName(qint32 file) {
    if (file <= 0 || size_t(file) >= TemplateFiles.size()) return QString();
    const QString& name = TemplateFiles[size_t(file)].Name;
    // Cuts at the last dot only: "a.b.admx" becomes "a.b", while "a.b.txt" keeps its whole name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return name;
    const QString ext = name.mid(dot + 1);
    if (ext.compare(QLatin1String("adm"), Qt::CaseInsensitive) == 0 ||
        ext.compare(QLatin1String("admx"), Qt::CaseInsensitive) == 0)
        return name.left(dot);
    return name;
}

std::vector<InspectorRows> BuildTemplateModelLists() {
    std::vector<InspectorRows> lists;
    // One slot per list, so the lists already built are not moved while later ones are added.
    lists.reserve(11);
    lists.push_back(List("ADMXFiles",
                         {{1, "ADMXFile Name"},
                          {2, "Namespace"},
                          {3, "prefix"},
                          {4, "Ubound Using"},
                          {5, "Namespace-1"},
                          {6, "prefix-1"},
                          {7, "Namespace-2"},
                          {8, "prefix-2"},
                          // Later using entries, and the revision written after them.
                          {9, "Namespace-3"},
                          {10, "MinRequiredRevision"},
                          {11, "Namespace-4"},
                          {12, "prefix-4"},
                          {13, "Namespace-5"},
                          {14, "prefix-5"},
                          {15, "Namespace-6"},
                          {16, "prefix-6"},
                          {17, "Namespace-7"}},
                         {4}));
    AddFiles(lists.back());
    lists.push_back(List("Policy",
                         {{1, "Policy Name"},
                          {2, "Class"},
                          {3, "Parent Category Index"},
                          {4, "Parent Category"},
                          {5, "Actionlist count"},
                          {6, "ActionList first"},
                          {7, "actionstring on"},
                          {8, "actionstring off"},
                          {9, "action Type on"},
                          {10, "action Type off"}},
                         kMiddleRight));
    AddPolicies(lists.back());
    lists.push_back(List("DropLists",
                         {{1, "DropList name"},
                          {2, "Index"},
                          {3, "Nosort "},
                          {4, "Clienttext"},
                          {5, "Default"},
                          {6, "Num Keys"},
                          {7, "Num Selections"},
                          {8, "First Key"},
                          {9, "FirstKey ValueName "},
                          {10, "First Selection"},
                          {11, "First Item Type"},
                          {12, "First Item Value"},
                          {13, "Second Item Type"},
                          {14, "Second Item Value"}},
                         kMiddleRight));
    AddDropLists(lists.back());
    lists.push_back(List("Numerics",
                         {{1, "Numeric Name"},
                          {2, "Index"},
                          {3, "Keyname "},
                          {4, "Valuename "},
                          {5, "Clienttext"},
                          {6, "Default"},
                          {7, "Max"},
                          {8, "Min"},
                          {9, "TxtConvert"}},
                         kMiddleRight));
    AddNumerics(lists.back());
    lists.push_back(List("Text", {{1, "text Name"}}, kMiddleRight));
    AddTexts(lists.back());
    lists.push_back(List("CheckBox",
                         {{1, "Checkbox Name"},
                          {2, "Index"},
                          {3, "Clientext"},
                          {4, "DefChecked"},
                          {5, "FirstAction"},
                          {6, "NumActions"},
                          {7, "FirstAction Key"},
                          {8, "FirstAction Value"},
                          {9, "FirstAction StringON"},
                          {10, "FirstAction StringOFF"},
                          {11, "FirstAction TypeON"},
                          {12, "FirstAction TypeOFF"}},
                         kMiddleRight));
    AddCheckBoxes(lists.back());
    lists.push_back(List("TextBoxes",
                         {{1, "Textbox Name"},
                          {2, "KeyName"},
                          {3, "ValueName"},
                          {4, "Required"},
                          {5, "Clientext"},
                          {6, "Index"},
                          // "Index" shows the part's MAXLEN; the part's own number follows.
                          {7, "Part Number"}},
                         kMiddleRight));
    AddTextBoxes(lists.back());
    lists.push_back(List("Categories",
                         {{1, "Category Name"},
                          {2, "KeyName"},
                          {3, "first M Policy"},
                          {4, "Last M policy"},
                          {5, "first U Policy"},
                          {6, "Last U policy"},
                          {7, "Name"},
                          {8, "Text"}},
                         kMiddleRight));
    AddCategories(lists.back());
    lists.push_back(List("ListBoxes",
                         {{1, "Listbox Name"},
                          {2, "Keyname"},
                          {3, "Additive"},
                          {4, "Clientext"},
                          {5, "Nosort"},
                          {6, "ValueName"},
                          {7, "Explicit Value"}},
                         kMiddleRight));
    AddListBoxes(lists.back());
    lists.push_back(List("Supported On", {{1, "Text"}, {2, "Count"}, {3, "ADMXPol"}}, {2, 4, 5, 6, 7}));
    AddSupportedOn(lists.back());
    lists.push_back(List("Strings", {{1, "ID"}, {2, "File"}, {3, "Text"}, {4, "Count"}}, kMiddleRight));
    AddStrings(lists.back());
    // The order of the pushes is the order of the tabs, so a new list must go in at its tab's
    // place.
    return lists;
}
