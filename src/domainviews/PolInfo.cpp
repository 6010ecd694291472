/*
 * Shows the properties of one GPO in a modal window: general data, trustees, linked containers and
 * the settings count of each extension for machine and user. The GPO is chosen through the global
 * CurrentGPOIndex, which ShowPolInfo checks before it builds, loads and shows the window.
 * Form_Load sets up layout and columns and then calls FillPolicyInfo, which reads the model
 * tables. Several values are appended to captions set by the constructor, so the fill is meant to
 * run once per window.
 */
#include "domainviews/PolInfo.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/ButtonRow.h"
#include "foundation/OKMsgfile.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Dates.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "startup/Navigation.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
QListWidget* MakeListBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(at);
    return list;
}

// The trustees of a ";"-separated list, one row each; a list that ends in
// ";" has no empty row after it, and an empty list has none at all.
void AddTrustees(QListWidget* list, const QString& text) {
    // "A;B;" splits into A, B and an empty part, which is dropped. An empty text splits into a
    // single empty part and so ends with no rows. Empty parts in the middle are kept.
    QStringList parts = text.split(QLatin1Char(';'));
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    list->addItems(parts);
}

// " DD-mmm-yy", the blank included; empty for a date of 0.
QString ShownDate(double value) {
    if (value == 0) return QString();
    // The month name follows the application's default locale.
    return QLatin1Char(' ') + QLocale().toString(DateValueToDateTime(value).date(), QStringLiteral("dd-MMM-yy"));
}
}  // namespace

PolInfo::PolInfo(QWidget* parent)
    : LinkDiagDialog(parent, QStringLiteral("PolInfo"), HelpContextNumber, DesignedWidth, DesignedHeight) {
    setWindowTitle(QStringLiteral("Policy Info"));

    Frame2 = new QGroupBox(QStringLiteral("General"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(4, 4, 272, 150);
    DomLabel = MakeNamedLabel(Frame2, QStringLiteral("DomLabel"), QStringLiteral("Domain:"), QRect(8, 20, 256, 18));
    WMIName = MakeNamedLabel(Frame2, QStringLiteral("WMIName"), QStringLiteral("WMI Filter:"), QRect(8, 40, 256, 18));
    Usermachine = MakeNamedLabel(Frame2, QStringLiteral("Usermachine"), QStringLiteral("Machine and User"),
                                 QRect(8, 60, 256, 18));
    Loopback = MakeNamedLabel(Frame2, QStringLiteral("Loopback"), QStringLiteral("Loop Back:"), QRect(8, 80, 256, 18));
    CreateDate =
        MakeNamedLabel(Frame2, QStringLiteral("CreateDate"), QStringLiteral("Creation Date:"), QRect(8, 100, 256, 18));
    LastChangedDate = MakeNamedLabel(Frame2, QStringLiteral("LastChangedDate"), QStringLiteral("Last Changed Date:"),
                                     QRect(8, 120, 256, 18));

    Label2 = MakeNamedLabel(this, QStringLiteral("Label2"), QStringLiteral("Applied To:"), QRect(4, 160, 272, 18));
    AppliedTo = MakeListBox(this, QStringLiteral("AppliedTo"), QRect(4, 178, 272, 90));
    Label3 = MakeNamedLabel(this, QStringLiteral("Label3"), QStringLiteral("Not Applied To:"), QRect(4, 272, 272, 18));
    DeniedTo = MakeListBox(this, QStringLiteral("DeniedTo"), QRect(4, 290, 272, 80));
    Label4 = MakeNamedLabel(this, QStringLiteral("Label4"), QStringLiteral("Linked To:"), QRect(4, 374, 272, 18));
    LinkedTo = MakeListBox(this, QStringLiteral("LinkedTo"), QRect(4, 392, 272, 126));

    MachLab =
        MakeNamedLabel(this, QStringLiteral("MachLab"), QStringLiteral("Machine Components"), QRect(284, 4, 273, 18));
    userLab =
        MakeNamedLabel(this, QStringLiteral("userLab"), QStringLiteral("User Components"), QRect(284, 228, 273, 18));
    // Two lists share the name "ListView1" and differ by index: 0 for the machine side on top, 1
    // for the user side below. The layout table finds them by name and index, and FillPolicyInfo
    // uses the same index as the side.
    for (short k = 0; k <= 1; ++k) {
        auto* list = new QTreeWidget(this);
        SetControlArrayMember(list, QStringLiteral("ListView1"), k);
        SetUpListView(list);
        list->setHeaderLabels({QStringLiteral("Extension type"), QStringLiteral("Count")});
        list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        list->setColumnWidth(1, 1411 / TwipsPerPixel);
        // The name column takes what the count column leaves of the 273 pixels, less 24. At 15
        // twips to the pixel that is 273 - 94 - 24 = 155.
        list->setColumnWidth(0, 273 - 1411 / TwipsPerPixel - 24);
        list->setGeometry(284, k == 0 ? 22 : 246, 273, 200);
        ListView1.push_back(list);
    }

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(284, 482, 273, 36);
    EditPol = MakeCommandButton(Frame1, QStringLiteral("EditPol"), QStringLiteral("Edit"), QRect(2, 5, 64, 26));
    ShowPolicies =
        MakeCommandButton(Frame1, QStringLiteral("ShowPolicies"), QStringLiteral("Show Details"), QRect(70, 5, 82, 26));
    Command3 = MakeCommandButton(Frame1, QStringLiteral("Command3"), QStringLiteral("Help"), QRect(156, 5, 54, 26));
    Command1 = MakeCommandButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Close"), QRect(214, 5, 56, 26));

    // Every caption shows whole; the right-hand column widens when the row needs it.
    const int right = PlaceButtonsInRow({EditPol, ShowPolicies, Command3, Command1}, 2, 4, 48) + 2;
    // Only the right-hand column and the window widen; the left-hand column keeps its width. A row
    // that ends at 300, margin included, adds 27 to the frame's 273.
    if (const int grow = right - Frame1->width(); grow > 0) {
        resize(width() + grow, height());
        for (QWidget* c : std::initializer_list<QWidget*>{Frame1, MachLab, userLab, ListView1[0], ListView1[1]})
            c->resize(c->width() + grow, c->height());
    }

    connect(EditPol, &QPushButton::clicked, this, [this] { EditPol_Click(); });
    connect(ShowPolicies, &QPushButton::clicked, this, [this] { ShowPolicies_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void PolInfo::Form_Load() {
    // The entries depend on each other. In the left column the last figures 30, 30 and 40 add up
    // to 100, and the first figures after the index, 0, 30 and 60, are their running totals. The
    // two lists on the right split 50 and 50. Changing one share means adjusting those below it.
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("AppliedTo"), 0, 0, 0, 50, 30));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Label3"), 0, 30, 0, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("DeniedTo"), 0, 30, 0, 50, 30));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Label4"), 0, 60, 0, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("LinkedTo"), 0, 60, 0, 50, 40));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("MachLab"), 0, 0, 50, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 50, 50, 50));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("userLab"), 0, 50, 50, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 1, 50, 50, 50, 50));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 0, 50, 0));
    CaptureFormLayout(this, LayoutTable);
    // "ListViewA" is the machine list and "ListViewB" the user list. Form_Unload must save under
    // the same names, or stored widths would not be found again.
    RestoreListViewColumns(this, QStringLiteral("ListViewA"), ListView1[0], DesignWidths[0], QString());
    RestoreListViewColumns(this, QStringLiteral("ListViewB"), ListView1[1], DesignWidths[1], QString());
    RestoreFormPosition(this, QString());
    FillPolicyInfo();
}

void PolInfo::FillPolicyInfo() {
    const qint32 g = CurrentGPOIndex;
    // With no valid GPO the window keeps the captions of its constructor and its lists stay empty.
    if (g <= 0 || size_t(g) >= GPOs.size()) return;
    const GPOEntry& gpo = GPOs[size_t(g)];
    AppliedTo->clear();
    DeniedTo->clear();
    LinkedTo->clear();

    // The version is added to the existing caption, so a second call would show it twice. Side 0
    // is the machine half of the version number, side 1 the user half.
    MachLab->setText(MachLab->text() + QStringLiteral(" (Version =") + GPOVersionText(gpo.VersionNumber, 0) +
                     QLatin1Char(')'));
    userLab->setText(userLab->text() + QStringLiteral(" (Version =") + GPOVersionText(gpo.VersionNumber, 1) +
                     QLatin1Char(')'));
    DomLabel->setText(QStringLiteral("Domain: ") + gpo.Domain);
    WMIName->setText(QStringLiteral("WMI Filter: ") + gpo.WMIFilter);
    const QString loopbackNames[4] = {QString(), QStringLiteral(" Disable"), QStringLiteral(" Merge"),
                                      QStringLiteral(" Replace")};
    const QString loopbackSuffixes[4] = {QString(), QStringLiteral("-C"), QStringLiteral("-M"), QStringLiteral("-R")};
    // Guards the two four-element arrays below. Mode 0 is in range but adds no text.
    const bool knownMode = gpo.Loopback >= 0 && gpo.Loopback <= 3;
    // Bit 2 of Flags switches the machine side off, and the loopback mode is then left out. With
    // Flags 0 and mode 2 the label reads "Loop Back: Merge".
    if ((gpo.Flags & 2) == 0 && knownMode) Loopback->setText(Loopback->text() + loopbackNames[gpo.Loopback]);
    if (gpo.WhenCreated != 0) CreateDate->setText(CreateDate->text() + ShownDate(gpo.WhenCreated));
    if (gpo.WhenChanged != 0) LastChangedDate->setText(LastChangedDate->text() + ShownDate(gpo.WhenChanged));

    // The added blank keeps the last part from being empty, so "A;B;" gives A, B and a blank row,
    // and an empty list gives one blank row. The denied list goes in without it and shows no such
    // row.
    AddTrustees(AppliedTo, gpo.Allowlist + QLatin1Char(' '));
    AddTrustees(DeniedTo, gpo.Denylist);

    const short k = DataSetOfGpo(g);
    // Start and count are added in 64 bits, so the sum cannot overflow, and the result is capped
    // at the table's last element.
    const qint64 last = std::min<qint64>(qint64(FirstConnection[k]) + NumConnection[k], qint64(Connection.size()) - 1);
    QStringList links;
    for (qint64 c = qint64(FirstConnection[k]) + 1; c <= last; ++c) {
        const ConnectionEntry& link = Connection[size_t(c)];
        // Only the links of the GPO's own data set are scanned. A link whose container index is
        // out of range is left out, and a container that links twice appears twice.
        if (link.GPOSource != g || link.OUSource <= 0 || size_t(link.OUSource) >= OU.size()) continue;
        const OUEntry& container = OU[size_t(link.OUSource)];
        links << DomainPrefix(container.Domain) + container.name;
    }
    LinkedTo->addItems(links);

    setWindowTitle(QStringLiteral("Policy Info for '") + gpo.name + QLatin1Char('\''));
    const QString parts[4] = {QStringLiteral("Enabled for Machine and Users"),
                              QStringLiteral("Enabled for Machine Only"), QStringLiteral("Enabled for User Only"),
                              QStringLiteral("Enabled for Neither Machine or Users")};
    // The mask keeps the index within 0 to 3 whatever other bits are set. Bit 1 switches the user
    // side off and bit 2 the machine side, so 1 reads "Machine Only" and 2 "User Only".
    Usermachine->setText(parts[gpo.Flags & 3]);
    // Depends on the user bit, unlike the loopback label. Flags 0 with mode 3 gives "Enabled for
    // Machine and Users-R"; Flags 1 gets no suffix.
    if ((gpo.Flags & 1) == 0 && knownMode) Usermachine->setText(Usermachine->text() + loopbackSuffixes[gpo.Loopback]);

    for (short s = 0; s <= 1; ++s) {
        QList<QTreeWidgetItem*> rows;
        const auto& cells = gpo.ExtSettings[size_t(s)];
        // The GPO may hold fewer cells than there are extensions, or more, so the shorter length
        // bounds the loop. Element 0 is skipped.
        const size_t lastExt = std::min(ExtDescriptor.size(), cells.size());
        for (size_t e = 1; e < lastExt; ++e) {
            // An extension that is listed appears even with a count of 0; one that is not listed
            // appears only when it has settings.
            if (!cells[e].Listed && cells[e].Count == 0) continue;
            auto* row = new QTreeWidgetItem(QStringList{ExtDescriptor[e].Name, QString::number(cells[e].Count)});
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            rows.append(row);
        }
        ListView1[size_t(s)]->addTopLevelItems(rows);
    }
}

void PolInfo::Form_Unload() {
    SaveFormPosition(this, QString());
    SaveListViewColumns(this, QStringLiteral("ListViewA"), ListView1[0], QString());
    SaveListViewColumns(this, QStringLiteral("ListViewB"), ListView1[1], QString());
}

void PolInfo::Command3_Click() { ShowHelp(HelpContext, false); }
void PolInfo::Command1_Click() { done(0); }
// Neither this nor ShowPolicies_Click passes an index or closes the window.
void PolInfo::EditPol_Click() { DomainViewCalls.EditSelectedGPO(); }
void PolInfo::ShowPolicies_Click() { DomainViewCalls.ShowSelectedGPO(); }

bool ShowPolInfo(QWidget* parent) {
    // FillPolicyInfo makes the same check, but only once the window exists. Testing here as well
    // avoids showing an empty window and leaves a line in the log.
    if (CurrentGPOIndex <= 0 || size_t(CurrentGPOIndex) >= GPOs.size()) {
        DebugLog(QStringLiteral("GPO properties: no GPO ") + QString::number(CurrentGPOIndex) +
                 QStringLiteral(" in the GPO table; nothing shown"));
        return false;
    }
    // The window lives on the stack, so closing it must not delete it. Load has to come before
    // ShowModal so that the lists are filled when it appears. The result true says that the window
    // was shown, not what the user did in it.
    PolInfo window(parent);
    window.Load();
    ShowModal(&window);
    return true;
}

void ShowPolInfoOf(qint32 g) {
    // The index stays selected after the window closes. An invalid one is stored as well and ends
    // in the log line of ShowPolInfo.
    CurrentGPOIndex = g;
    ShowPolInfo(QApplication::activeWindow());
}
