#pragma once
// The link diagram, screen 2 of the analysis edition: for the base and the
// alternate data set a pane with the tree of domain roots, containers, OUs
// and sites on the left and the GPOs on the right, one line per link,
// coloured by the GPO's security filtering and dashed when disabled. OU
// subtrees can be collapsed and an OU's links hidden (both kept in the
// registry between runs); the Differences view marks what changed between
// the two data sets. From it open the OU information, a GPO's properties or
// settings, and the two link lists.
//
// The boxes and lines are records (geometry in twips, caption, colours,
// visibility, tooltip) in vectors indexed by OU, GPO and link index; one
// painted widget per pane draws the visible ones and hit-tests the mouse,
// so thousands of containers cost no widget each.
#include "domainviews/LinkDiagModel.h"
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "startup/MainScreenCommands.h"

#include <QFrame>
#include <QMainWindow>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class LinkDiag;

// One label of the diagram (an OU or GPO box).
struct DiagramBox {
    bool Exists = false;
    qint32 Left = 0, Top = 0, Width = 0, Height = 0;
    QString Caption;              // "&" doubled, as a label shows it literally
    qint32 BackColor = 0xFFFFFF;  // blue-green-red
    qint32 ForeColor = 0;
    bool Visible = false;
    QString ToolTipText;
};

// One line of the diagram (a link, a tree line or a stub).
struct DiagramLine {
    bool Exists = false;
    qint32 X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    qint32 BorderColor = 0;
    short BorderStyle = 1;  // 1 solid, 2 dashed
    short BorderWidth = 1;  // pixels
    bool Visible = false;
};

// One picture: the OU icon or a child button.
struct DiagramImage {
    bool Exists = false;
    qint32 Left = 0, Top = 0;
    bool Visible = false;
};

// The pane of one data set: draws its part of the diagram and turns mouse
// actions on boxes and buttons into the window's handlers.
class LinkDiagPane : public QFrame {
    Q_OBJECT
public:
    LinkDiagPane(LinkDiag* owner, short dataSet, QWidget* parent);
    short DataSet() const { return dataSet_; }
    // What lies under a point of the pane (twips): 1 OU box, 2 GPO box,
    // 3 show-children button, 4 hide-children button; 0 none.
    struct Hit {
        int kind = 0;
        qint32 index = 0;
    };
    Hit HitTest(qint32 x, qint32 y) const;
    // The boxes and lines the last paint drew.
    int PaintedItems() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    LinkDiag* owner_;
    short dataSet_;
    int painted_ = 0;
};

class LinkDiag : public FormEvents<QMainWindow, LinkDiag>, public MainScreenCommands {
    Q_OBJECT
public:
    explicit LinkDiag(QWidget* parent = nullptr);
    ~LinkDiag() override;

    static constexpr int HelpContext = 300;
    static constexpr qint32 DesignedWidth = 11175;  // client, twips
    static constexpr qint32 DesignedHeight = 8205;
    // The templates of the boxes (twips).
    static constexpr qint32 OrgLeft = 960, OrgTop = 120, OrgWidth = 3315, OrgHeight = 270;
    static constexpr qint32 PolLeft = 7440, PolWidth = 3315, PolHeight = 615;
    static constexpr qint32 ConnectorX1 = 4320, ConnectorX2 = 5880;
    static constexpr qint32 ImageSize = 240, ButtonSize = 195;

    // ---- Controls ----
    QWidget* Client;
    QFrame* Frame2;
    std::vector<LinkDiagPane*> Frame1;  // 0, 1
    std::vector<QScrollBar*> VScroll1;  // 0, 1: OU column
    std::vector<QScrollBar*> VScroll2;  // 0, 1: GPO column
    std::vector<QLabel*> Source;        // 0, 1
    QLabel* Label1;
    QLabel* Label2;
    QFrame* Horizontal;
    // The diagram's elements, indexed by OU, GPO and link index (OULinkV
    // element 0 is pane 0's trunk, element UBound(OU) + 1 pane 1's).
    std::vector<DiagramBox> OrgName, PolName;
    std::vector<DiagramLine> Connector, OULinkV, OULinkH;
    std::vector<DiagramImage> Image1, Image2, Image3;
    qint32 HorizontalX1 = 360, HorizontalX2 = 8640, HorizontalY = 7800;

    // ---- Menus ----
    QMenu* FileIt;
    QAction* Endit;
    QMenu* OrgMenu;
    QAction* OrgPol;
    QAction* HideLinks;
    QAction* HideChildren;
    QMenu* PolMenu;
    QAction* PolDetails;
    QAction* EditPol;
    QAction* PolProp;
    QMenu* ViewIt;
    std::vector<QAction*> ViewMode;  // 0 Main, 1 Alternate, 2 Both, 3 Differences
    QAction* ViewWizard;
    QAction* ViewTabList;
    QAction* ViewList;
    QAction* HideMatchedlinks;
    QAction* SetupCmd;
    QMenu* Helpmain;
    QAction* HelpAbout;
    QAction* Helper;

    void Form_Load();
    void Form_Unload();
    void Form_Activate();

    // ---- What the task wizard and the other windows call ----
    void SetSelectedOU(qint32 index);
    void SetOrgBackground(qint32 index, bool selected);
    // button: 1 left, 2 right (the right one opens the pop-up menu).
    void OrgName_MouseDown(qint32 Index, int Button, int Shift, double X, double Y);
    void PolName_MouseDown(qint32 Index, int Button, int Shift, double X, double Y);
    void OrgName_DblClick(qint32 Index);
    void PolName_DblClick(qint32 Index);
    void orgpol_Click();
    void PolProp_Click();
    void ViewList_Click();
    void ViewTabList_Click();
    void ShowOUInfo();
    void ShowPolInfo();
    void HideLinks_Click();
    void HideChildren_Click();
    void PolDetails_Click();
    void EditPol_Click();
    void ViewMode_Click(short Index);
    void HideMatchedlinks_Click();
    void Image2_Click(qint32 Index);
    void Image3_Click(qint32 Index);
    void Helper_Click();
    // The visibility pass, the layout pass and the selection again.
    void Redraw();

    // ---- The model and its layout ----
    void Initialise1();
    void Initialise2();
    void LoadLinkDisplay(short DataSet);
    void AddOU(qint32 OUIndex, short DataSet);
    void AddGPO(qint32 GPOIndex, short DataSet);
    void AddLink(qint32 ConnectionIndex, short DataSet);
    void SetLinkColours(qint32 ConnectionIndex);
    void AdjustLinks();
    void AdjustLeftBits();
    void FixHeight(DiagramBox& Box);
    void ExcludeOUChildren(qint32 OUIndex);
    void ReshowOUChildren(qint32 OUIndex);
    void CheckSame();
    void SetChangeBelow(qint32 OUIndex, short DataSet);

    // ---- Drawing and scrolling ----
    void HideShowEverything();
    void Form_Resize();
    void CalcScrollValues(short Index);
    void CalcScrollValues2(short Index);
    void VScroll1_Change(short Index);
    void VScroll2_Change(short Index);

    // The client size in twips, the "window" size the layout pass reads.
    qint32 ClientWidth() const;
    qint32 ClientHeight() const;
    // The pane geometry in twips as the layout pass keeps it.
    struct PaneGeometry {
        qint32 Left = 120, Top = 1080, Width = 11055, Height = 1935;
    };
    std::vector<PaneGeometry> Panes{2};

    std::vector<FormLayoutEntry> LayoutTable;

private:
    friend class FormEvents<QMainWindow, LinkDiag>;
    friend class LinkDiagPane;
    void BuildControls();
    void BuildMenus();
    void PlacePanes();
    // The width that a text would take in a box (twips).
    qint32 TextWidth(const QString& text) const;
    qint32 TextHeight() const;
    void SetLinkWidths(const std::function<bool(const ConnectionEntry&)>& selected);
    // The vertical ends of the displayed link lines of pane k.
    void AdjustLinksOf(short k);
    // The OU information window, modal; the diagram is drawn again when it
    // changed the links.
    void RunOUInfo();
    // True when an OU (a policy) is selected; otherwise the box that asks
    // for one.
    bool OUSelected();
    bool PolicySelected();

    bool unloaded_ = false;
    DiagramMarkCache* marks_ = nullptr;  // only while the diagram is built
    bool layingOut_ = false;             // inside the layout pass
    std::vector<qint32> collapsed_;      // stored collapses met while a data set is built
    std::optional<QPoint> popupAt_;      // where the click that opens a pop-up menu was
};

// The link diagram of this run (screen 2): created on request, unloaded by a
// reload and by the program's end.
QWidget* LinkDiagWindow(bool create);
void UnloadLinkDiag();

bool LinkDiagResetLinked();
inline const bool LinkDiagResetAnchor = LinkDiagResetLinked();
