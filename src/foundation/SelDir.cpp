#include "foundation/SelDir.h"

#include "foundation/WindowsMngmt.h"

#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {
const bool kRegisteredSelDir = KeepStartValues(SelDirPath, SelDirSubDir, SelDirTitle);

constexpr int kPathRole = Qt::UserRole;

// A folder path split into its root ("C:\" or "\\server\share") and the
// folder names below it, with "." and ".." resolved.
struct FolderPath {
    QString root;
    QStringList parts;
};

std::optional<FolderPath> SplitFolderPath(QString path) {
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    FolderPath out;
    QStringList rest;
    if (path.startsWith(QLatin1String("\\\\"))) {
        QStringList c = path.mid(2).split(QLatin1Char('\\'));
        if (c.size() < 2 || c[0].isEmpty() || c[1].isEmpty()) return std::nullopt;
        out.root = QStringLiteral("\\\\") + c[0] + QLatin1Char('\\') + c[1];
        rest = c.mid(2);
    } else if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 128) {
        out.root = path.left(1).toUpper() + QStringLiteral(":\\");
        rest = path.mid(2).split(QLatin1Char('\\'));
    } else {
        return std::nullopt;
    }
    for (const QString& p : rest) {
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!out.parts.isEmpty()) out.parts.removeLast();
            continue;
        }
        out.parts << p;
    }
    return out;
}

QString JoinFolderPath(const QString& root, const QStringList& parts, qsizetype count) {
    QString path = root;
    for (qsizetype i = 0; i < count; ++i) path = JoinWinPath(path, parts[i]);
    return path;
}

bool IsFolder(const QString& linuxPath) { return QFileInfo(linuxPath).isDir(); }
}  // namespace

SelDir::SelDir(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelDir"));
    setWindowTitle(QStringLiteral("Select Directory"));

    Frame1 = new QGroupBox(QStringLiteral("Drive Letter or UNC Name"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    DriveOpt = new QRadioButton(QStringLiteral("Drive Letter"), Frame1);
    DriveOpt->setObjectName(QStringLiteral("DriveOpt"));
    UNCOpt = new QRadioButton(QStringLiteral("UNC Name"), Frame1);
    UNCOpt->setObjectName(QStringLiteral("UNCOpt"));
    Drive1 = new QComboBox(Frame1);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    UNCText = new QLineEdit(Frame1);
    UNCText->setObjectName(QStringLiteral("UNCText"));
    Apply = new QPushButton(QStringLiteral("Apply"), Frame1);
    Apply->setObjectName(QStringLiteral("Apply"));
    Apply->setAutoDefault(false);

    Dir1 = new QTreeWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setHeaderHidden(true);
    Dir1->setColumnCount(1);
    Dir1->setRootIsDecorated(false);
    Dir1->setItemsExpandable(false);
    Dir1->setExpandsOnDoubleClick(false);
    Dir1->setIndentation(12);

    Label1 = new QLabel(QStringLiteral("Selected Directory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SelectedDir = new QLineEdit(this);
    SelectedDir->setObjectName(QStringLiteral("SelectedDir"));
    Label2 = new QLabel(QStringLiteral("New SubDirectory Name"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SelSub = new QLineEdit(this);
    SelSub->setObjectName(QStringLiteral("SelSub"));
    OK = {new QPushButton(QStringLiteral("OK"), this), new QPushButton(QStringLiteral("Cancel"), this)};
    OK[0]->setObjectName(QStringLiteral("OK"));
    OK[1]->setObjectName(QStringLiteral("OK"));
    OK[0]->setDefault(true);

    // Drive list and UNC box stretch with the window, Apply follows its right
    // edge; the directory list takes the height; the rows below it and the
    // centred buttons keep to the bottom.
    auto* modes = new QHBoxLayout;
    modes->addWidget(DriveOpt);
    modes->addWidget(UNCOpt);
    modes->addStretch(1);
    auto* place = new QHBoxLayout;
    place->addWidget(Drive1, 1);
    place->addWidget(UNCText, 1);
    place->addWidget(Apply);
    auto* frame = new QVBoxLayout(Frame1);
    frame->addLayout(modes);
    frame->addLayout(place);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK[0]);
    buttons->addWidget(OK[1]);
    buttons->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Frame1);
    main->addWidget(Dir1, 1);
    main->addWidget(Label1);
    main->addWidget(SelectedDir);
    main->addWidget(Label2);
    main->addWidget(SelSub);
    main->addLayout(buttons);

    // Designed state: drive mode.
    DriveOpt->setChecked(true);
    UNCText->hide();
    Apply->hide();
    FillDriveList();
    {
        // The drive list starts at C: (else the first drive), the directory
        // list at that drive's root.
        const QSignalBlocker block(Drive1);
        const int c = Drive1->findText(QStringLiteral("C:"));
        if (Drive1->count() > 0) Drive1->setCurrentIndex(c >= 0 ? c : 0);
    }
    if (!Drive1Drive().isEmpty()) SetDir1Path(Drive1Drive() + QLatin1Char('\\'));

    connect(DriveOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) DriveOpt_Click();
    });
    connect(UNCOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) UNCOpt_Click();
    });
    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
    connect(Apply, &QPushButton::clicked, this, [this] { Apply_Click(); });
    connect(Dir1, &QTreeWidget::currentItemChanged, this, [this] { Dir1_Click(); });
    connect(Dir1, &QTreeWidget::itemClicked, this, [this] { Dir1_Click(); });
    // A double click (or Enter) opens the folder once the view has finished
    // with the item, since opening rebuilds the list.
    connect(Dir1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        const QString path = item->data(0, kPathRole).toString();
        QMetaObject::invokeMethod(
            this, [this, path] { SetDir1Path(path); }, Qt::QueuedConnection);
    });
    for (int i = 0; i < int(OK.size()); ++i)
        connect(OK[size_t(i)], &QPushButton::clicked, this, [this, i] { OK_Click(i); });

    resize(420, 460);
    // The designed size is the smallest, taken before the stored geometry is
    // applied: else a window once enlarged could never shrink again.
    setMinimumSize(size());
    Form_Load();
}

void SelDir::FillDriveList() {
    const QSignalBlocker block(Drive1);
    Drive1->clear();
    const QString machine = MachineFolder(ComputerName());
    if (machine.isEmpty()) return;
    const QString shares = machine + QStringLiteral("/shares");
    for (const FolderEntry& e : ListFolder(shares, QStringLiteral("?$"))) {
        const QChar letter = e.name[0];
        // A link whose target is missing is a drive that is not ready: listed all the same.
        if (!letter.isLetter() || letter.unicode() >= 128 || !(e.isDir || e.isLink)) continue;
        Drive1->addItem(QString(letter.toUpper()) + QLatin1Char(':'));
    }
}

QString SelDir::Drive1Drive() const { return Drive1->currentText(); }

QString SelDir::DriveForm(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))) return path;
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty()) return path;
    // The drive whose folder holds the path most closely.
    QString best, bestRoot;
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString drive = Drive1->itemText(i);
        const QString root = QFileInfo(ToLinuxPath(drive + QLatin1Char('\\'))).canonicalFilePath();
        if (root.isEmpty() || root.size() <= bestRoot.size()) continue;
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (wanted != root && !wanted.startsWith(prefix)) continue;
        best = drive;
        bestRoot = root;
    }
    if (best.isEmpty()) return path;
    QString rest = wanted.mid(bestRoot.size());
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
    return best + QLatin1Char('\\') + rest;
}

bool SelDir::SetDir1Path(const QString& path) {
    const auto folder = SplitFolderPath(path);
    if (!folder) return false;
    const QString full = JoinFolderPath(folder->root, folder->parts, folder->parts.size());
    const QString linux = ToLinuxPath(full);
    if (!IsFolder(linux)) return false;
    // The names as they are on disk: the mapped path ends in the resolved
    // parts. A part mapped to a folder of another name (the program folder)
    // keeps its given name.
    QStringList parts = folder->parts;
    const QStringList segments = linux.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& onDisk = segments.value(segments.size() - parts.size() + i);
        if (onDisk.compare(parts[i], Qt::CaseInsensitive) == 0) parts[i] = onDisk;
    }

    const QSignalBlocker block(Dir1);
    Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* level = nullptr;
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        auto* item = level ? new QTreeWidgetItem(level) : new QTreeWidgetItem(Dir1);
        item->setText(0, i == 0 ? folder->root : parts[i - 1]);
        item->setIcon(0, open);
        item->setData(0, kPathRole, JoinFolderPath(folder->root, parts, i));
        if (level) level->setExpanded(true);
        level = item;
    }
    const QString current = JoinFolderPath(folder->root, parts, parts.size());
    for (const FolderEntry& e : ListFolder(linux, QStringLiteral("*"))) {
        if (!e.isDir && !(e.isLink && IsFolder(linux + QLatin1Char('/') + e.name))) continue;
        auto* item = new QTreeWidgetItem(level);
        item->setText(0, e.name);
        item->setIcon(0, closed);
        item->setData(0, kPathRole, JoinWinPath(current, e.name));
    }
    level->setExpanded(true);
    Dir1->setCurrentItem(level);
    dir1Path_ = current;
    if (current.size() >= 2 && current[1] == QLatin1Char(':')) driveFolders_.insert(current.left(2), current);
    return true;
}

void SelDir::Form_Load() {
    // Qt's layout stretches the controls; the window keeps its stored place.
    RestoreFormPosition(this, QString());
    // Errors from here on are ignored: a path that cannot be opened leaves
    // the lists as they are. A folder remembered as a Linux path opens on
    // the drive that holds it.
    const QString start = DriveForm(SelDirPath);
    if (start.startsWith(QLatin1String("\\\\"))) {
        QString share = SelDirPath;
        const qsizetype serverEnd = SelDirPath.indexOf(QLatin1Char('\\'), 2);
        if (serverEnd >= 0) {
            const qsizetype shareEnd = SelDirPath.indexOf(QLatin1Char('\\'), serverEnd + 1);
            if (shareEnd >= 0) share = SelDirPath.left(shareEnd);
        }
        UNCText->setText(share);
        UNCOpt->setChecked(true);
    } else if (start.size() >= 2 && start[1] == QLatin1Char(':')) {
        const int drive = Drive1->findText(start.left(1).toUpper() + QLatin1Char(':'));
        if (drive >= 0) Drive1->setCurrentIndex(drive);
    }
    SetDir1Path(start);
    Dir1_Click();
    if (!SelDirSubDir.isEmpty()) {
        SelSub->setText(SelDirSubDir);
    } else {
        // The layout gives the freed row to the directory list; the buttons
        // stay at the bottom.
        SelSub->hide();
        Label2->hide();
    }
    setWindowTitle(SelDirTitle);
    // The folders are what the window is for: arrow keys move in them at
    // once, and Enter takes the folder they reached.
    Dir1->setFocus();
    CancelFlag = VbTrue;
}

void SelDir::DriveOpt_Click() {
    Drive1->show();
    UNCText->hide();
    Apply->hide();
    Drive1_Change();
}

void SelDir::UNCOpt_Click() {
    Drive1->hide();
    UNCText->show();
    Apply->show();
}

void SelDir::Apply_Click() {
    SetDir1Path(UNCText->text());
    Dir1_Click();
}

void SelDir::Drive1_Change() {
    const QString drive = Drive1Drive();
    if (!drive.isEmpty()) SetDir1Path(driveFolders_.value(drive, drive + QLatin1Char('\\')));
    Dir1_Click();
}

void SelDir::Dir1_Click() {
    const QTreeWidgetItem* item = Dir1->currentItem();
    SelectedDir->setText(item ? item->data(0, kPathRole).toString() : dir1Path_);
}

void SelDir::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

void SelDir::OK_Click(int index) {
    if (index == 0) {
        CancelFlag = VbFalse;
        SelDirPath = SelectedDir->text();
        SelDirSubDir = SelSub->text();
        accept();
    } else {
        CancelFlag = VbTrue;
        reject();
    }
}

bool SelDirResetLinked() { return kRegisteredSelDir; }

bool ChooseDirectory(const QString& title, QString& path, QString& subDir) {
    SelDirPath = path;
    SelDirSubDir = subDir;
    SelDirTitle = title;
    SelDir chooser(QApplication::activeWindow());
    ShowModal(&chooser);
    if (CancelFlag) return false;
    path = SelDirPath;
    subDir = SelDirSubDir;
    return true;
}
