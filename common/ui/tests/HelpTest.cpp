#include "Ui/Help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include "Plintho/Process/DescriptorLimit.h"
#include "Plintho/Process/ProgramStarter.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/HelpCheck.h"
#include "qvtest/QtApplication.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace Orvik::Ui;

// A page is opened where it lies; one that is missing, or that the desktop
// cannot open, is named in a box.
TEST(Help, APageIsOpenedOrItsPathNamed)
{
    qvtest::Application();
    auto ui = std::make_shared<CScriptedUi>();
    CServicesScope services(ui);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile page(folder.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const QString there = folder.filePath("page.html");
    const QString gone = folder.filePath("gone.html");
    struct Case {
        const char* page;
        bool opens;
        QStringList asked; // the files the desktop is asked to open
        QString box;
    };
    const Case cases[] = {
        {"page.html", true, {there}, QString()},
        {"page.html", false, {there}, "The desktop found no program to show the user guide " + there + "."},
        {"gone.html", true, {}, "The user guide was not found: it was looked for at " + gone + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        ui->Clear();
        if (!c.box.isEmpty()) ui->Answer(Button::Ok);
        QStringList asked;
        const CHelpScope help(folder.path(), [&](const QUrl& url) {
            EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            asked << url.toLocalFile();
            return c.opens;
        });
        EXPECT_EQ(HelpPathGet(QString::fromLatin1(c.page)), folder.filePath(QString::fromLatin1(c.page)));
        HelpShow(QString::fromLatin1(c.page));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(ui->BoxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_TRUE(ui->Failures().isEmpty());
    }
    // Without a folder of its own the guide is the one beside the programs'
    // bin/ (the tests' too).
    EXPECT_EQ(HelpPathGet("monitor.html"), qvtest::HelpFolder() + "/monitor.html");
}

// Without a test's opener the page goes to the desktop's opener, xdg-open on
// the PATH, started as the suite starts every program: with the descriptor
// limit the program had before a part of it raised its own, and reaped when
// it ends. Without one, a box says so; without the suite's program starter,
// the box names the starter.
TEST(Help, TheDesktopsOpenerGetsThePageAndTheLimitTheProgramStartedWith)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 512) GTEST_SKIP() << "the hard limit leaves no room";
    const rlimit started{500, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &started), 0);
    Plintho::Process::DescriptorLimitRaise(); // as the data server does
    qvtest::Application();
    auto ui = std::make_shared<CScriptedUi>();
    CServicesScope services(ui);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path base = folder.path().toStdString();
    std::ofstream(base / "page.html") << "<html/>";
    std::filesystem::create_directories(base / "desktop");
    std::filesystem::create_directories(base / "bare");
    const std::filesystem::path opener = base / "desktop" / "xdg-open";
    const std::filesystem::path opened = base / "opened";
    std::ofstream(opener) << "#!/bin/sh\n{ printf '%s\\n' \"$@\"; ulimit -Sn; echo $$; } >'" << opened.string()
                          << ".part' && mv '" << opened.string() << ".part' '" << opened.string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string kept = path ? path : "";
    const QString there = folder.filePath("page.html");
    const CHelpScope help(folder.path(), nullptr);

    ::setenv("PATH", ((base / "desktop").string() + ":" + kept).c_str(), 1);
    HelpShow("page.html");
    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(qvtest::WaitUntil([&] { return std::filesystem::exists(opened); }));
    std::ifstream written(opened);
    std::string url;
    std::string soft;
    std::getline(written, url);
    std::getline(written, soft);
    EXPECT_EQ(url, QUrl::fromLocalFile(there).toString(QUrl::FullyEncoded).toStdString());
    EXPECT_EQ(soft, "500");
    // The opener ends at once; it is reaped then, not left a zombie.
    std::string pid;
    std::getline(written, pid);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(qvtest::WaitUntil([&] { return qvtest::ChildReaped(std::stoi(pid)); })) << "left unreaped: " << pid;

    ::setenv("PATH", (base / "bare").string().c_str(), 1);
    ui->Answer(Button::Ok);
    HelpShow("page.html");
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"The desktop found no program to show the user guide " + there + "."});

    // Without the suite's program starter (a broken install) the box names
    // the starter, not the desktop's opener, which is there.
    ::setenv("PATH", ((base / "desktop").string() + ":" + kept).c_str(), 1);
    const std::filesystem::path starter = base / "lib" / "qvstart";
    {
        const Plintho::Process::CStarterScope broken(starter.string());
        ui->Clear();
        ui->Answer(Button::Ok);
        HelpShow("page.html");
    }
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"The user guide " + there + " could not be shown: the program starter " +
                                          QString::fromStdString(starter.string()) +
                                          " could not be started: No such file or directory."});
    EXPECT_TRUE(ui->Failures().isEmpty());
}

// The guide as the build lays it out: a page for each program and the one
// they link to, each well formed, with a title, and every link inside the
// guide leads to a page and a place on it that are there.
TEST(Help, TheGuidesPagesAreWholeAndTheirLinksLead)
{
    const QDir folder(qvtest::HelpFolder());
    const QStringList pages = folder.entryList({"*.html"}, QDir::Files);
    for (const char* page : {"index.html", "monitor.html", "viewer.html", "parser.html", "settings.html"})
        EXPECT_TRUE(pages.contains(QString::fromLatin1(page))) << page;

    std::map<QString, std::set<QString>> places;    // page: its ids
    std::vector<std::pair<QString, QString>> links; // page, href
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile file(folder.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString title;
        std::set<QString>& ids = places[page];
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.hasAttribute("id")) {
                EXPECT_TRUE(ids.insert(attributes.value("id").toString()).second)
                    << "twice: id " << attributes.value("id").toString().toStdString();
            }
            if (xml.name() == QLatin1String("a") && attributes.hasAttribute("href"))
                links.emplace_back(page, attributes.value("href").toString());
            if (xml.name() == QLatin1String("title")) title = xml.readElementText();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
        EXPECT_FALSE(title.isEmpty());
    }
    for (const auto& [page, href] : links) {
        SCOPED_TRACE((page + ": " + href).toStdString());
        const QUrl url(href);
        if (!url.scheme().isEmpty()) continue; // outside the guide
        const QString target = url.path().isEmpty() ? page : url.path();
        ASSERT_TRUE(places.count(target));
        if (url.hasFragment()) {
            EXPECT_TRUE(places[target].count(url.fragment()));
        }
    }
}

} // namespace
