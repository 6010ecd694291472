/*
 * Drives the help window through HtmlHelp and then inspects the window that ExistingHelpWindow
 * returns. That window is shared: a later call moves it to another topic instead of opening a
 * second one. The pages come from the shipped help folder, except where a test names a bare or
 * missing one. The last test opens no window and checks the links between the pages on disk.
 */
#include "TestWorld.h"
#include "platform/Help.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>

namespace {
// The folder lies below the program folder, so the pages must be in place there before these tests
// run.
QString ShippedHelp() { return QDir(LinuxProgramFolder()).filePath(QStringLiteral("help")); }
}  // namespace

TEST(HelpWindow, OneWindowMovesFromTopicToTopic) {
    ASSERT_EQ(HtmlHelp(nullptr, ShippedHelp(), HH_HELP_CONTEXT, 40), HelpCallResult::Shown);
    HelpWindow* help = ExistingHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(HelpWindowVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Oltrane Help"));
    EXPECT_TRUE(help->Browser()->toPlainText().startsWith(QStringLiteral("Auto Help")));
    ASSERT_EQ(HtmlHelp(nullptr, ShippedHelp(), HH_HELP_CONTEXT, 50), HelpCallResult::Shown);
    EXPECT_EQ(ExistingHelpWindow(), help);
    EXPECT_EQ(help->Topic(), 50);
    EXPECT_TRUE(help->PageFound());
}

TEST(HelpWindow, TopicWithoutAPageSaysSoAndOffersTheContents) {
    ASSERT_EQ(HtmlHelp(nullptr, ShippedHelp(), HH_HELP_CONTEXT, 777), HelpCallResult::Shown);
    HelpWindow* help = ExistingHelpWindow();
    EXPECT_FALSE(help->PageFound());
    EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("No help is available for topic 777")));
    EXPECT_TRUE(help->Browser()->toHtml().contains(QStringLiteral("contents.html")));

    // A folder without a contents page offers no link to one.
    const QString bare = testworld::Root() + QStringLiteral("/bare");
    QDir().mkpath(bare);
    HtmlHelp(nullptr, bare, HH_HELP_CONTEXT, 5);
    // The pointer from before the second call is used again, which relies on the window being
    // reused.
    EXPECT_FALSE(help->Browser()->toHtml().contains(QStringLiteral("contents.html")));
}

TEST(HelpWindow, MissingFolderOpensNoWindow) {
    EXPECT_EQ(HtmlHelp(nullptr, testworld::Root() + QStringLiteral("/nohelp"), HH_HELP_CONTEXT, 40),
              HelpCallResult::NoWindow);
    EXPECT_EQ(ExistingHelpWindow(), nullptr);
    // The folder exists, but 0 is not the context command, so the result is LoadFailed and not the
    // NoWindow of a missing folder.
    EXPECT_EQ(HtmlHelp(nullptr, ShippedHelp(), 0, 40), HelpCallResult::LoadFailed);
}

TEST(HelpWindow, ShippedPagesLinkOnlyToShippedPages) {
    const QDir dir(ShippedHelp());
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const char* needed : {"contents.html", "40.html", "50.html"})
        EXPECT_TRUE(pages.contains(QString::fromLatin1(needed))) << needed;
    // A target holding ":" or "#" does not match, so links with a scheme and links to anchors are
    // passed over.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const QString& page : pages) {
        QFile f(dir.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto m = href.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            // The comparison is case-sensitive, so a link to 40.HTML would not count as 40.html.
            EXPECT_TRUE(pages.contains(target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
}
