// The README's pictures, taken inside the real programs. Loaded as a Qt
// generic plugin (QT_QPA_GENERIC_PLUGINS=qvscreenshot:monitor or
// qvscreenshot:viewer, QT_PLUGIN_PATH naming the build's plugins folder), it
// polls the program's windows on the user-interface thread and saves PNG
// files into the folder named by QV_SHOT_FOLDER:
//   monitor: once the main window is up, waits QV_SHOT_SETTLE seconds (the
//            chart draws), saves monitor.png with the input monitor in
//            front; then brings the log manager forward, starts its first
//            log as a click would, waits QV_SHOT_LOG seconds, saves
//            log-manager.png, stops the log and ends the program.
//   viewer:  accepts the filter dialog the log opens with, waits for the
//            load, saves viewer.png and ends the program.
// A step that does not come about within two minutes saves what is on
// screen instead, so the script never hangs.
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int PollMilliseconds = 250;
constexpr qint64 GiveUpMilliseconds = 120000;
const QSize WindowSize(1180, 760);

int Seconds(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value >= 0 ? value : fallback;
}

QMainWindow* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// The sub-window holding a widget the test accepts.
QMdiSubWindow* SubWindow(QMainWindow* window, const std::function<bool(QWidget*)>& holds)
{
    if (!window) return nullptr;
    for (QMdiArea* area : window->findChildren<QMdiArea*>())
        for (QMdiSubWindow* sub : area->subWindowList())
            for (QWidget* child : sub->findChildren<QWidget*>())
                if (holds(child)) return sub;
    return nullptr;
}

bool IsLogList(QWidget* widget)
{
    auto* table = qobject_cast<QTableWidget*>(widget);
    return table && table->columnCount() > 0 && table->horizontalHeaderItem(0) &&
           table->horizontalHeaderItem(0)->text() == QStringLiteral("Select All");
}

bool IsChart(QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()).contains(QStringLiteral("Chart"));
}

void Click(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* cell = table->item(row, column);
    if (!cell) return;
    const QPoint at = table->visualItemRect(cell).center();
    QWidget* viewport = table->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport, &release);
}

// One plan: steps run one after the other, each polled until it is done.
class CShooter : public QObject {
public:
    explicit CShooter(const QString& plan) : _folder(qEnvironmentVariable("QV_SHOT_FOLDER", QStringLiteral(".")))
    {
        if (plan == QStringLiteral("monitor"))
            MonitorPlan();
        else if (plan == QStringLiteral("viewer"))
            ViewerPlan();
        connect(&_timer, &QTimer::timeout, this, [this] { Poll(); });
        _timer.start(PollMilliseconds);
        _clock.start();
    }

private:
    using Step = std::function<bool()>;

    void Then(Step step) { _steps.push_back(std::move(step)); }
    /// A step that waits `seconds` from when it is first polled.
    void Wait(int seconds)
    {
        auto since = std::make_shared<QElapsedTimer>();
        Then([since, seconds] {
            if (!since->isValid()) since->start();
            return since->elapsed() >= seconds * 1000;
        });
    }
    void Save(QWidget* window, const QString& name)
    {
        if (!window) window = QApplication::activeWindow();
        if (!window) return;
        const QString path = _folder + QLatin1Char('/') + name;
        window->grab().save(path, "PNG");
        qInfo("qvscreenshot: %s", qPrintable(path));
    }
    /// Up, unhidden by a question, and of the pictures' size.
    static QMainWindow* Ready()
    {
        QMainWindow* window = MainWindow();
        if (!window || QApplication::activeModalWidget()) return nullptr;
        if (window->size() != WindowSize) {
            window->showNormal();
            window->resize(WindowSize);
        }
        return window;
    }

    void MonitorPlan()
    {
        Then([] { return Ready() != nullptr; });
        Wait(Seconds("QV_SHOT_SETTLE", 30));
        Then([this] {
            QMainWindow* window = Ready();
            if (QMdiSubWindow* monitor = SubWindow(window, IsChart)) {
                monitor->mdiArea()->setActiveSubWindow(monitor);
                monitor->showMaximized();
            }
            QApplication::processEvents();
            Save(window, QStringLiteral("monitor.png"));
            return true;
        });
        Then([this] {
            QMdiSubWindow* logs = SubWindow(Ready(), IsLogList);
            if (!logs) return true; // no log manager: no picture of it
            logs->mdiArea()->setActiveSubWindow(logs);
            logs->showMaximized();
            for (QTableWidget* table : logs->findChildren<QTableWidget*>())
                if (IsLogList(table)) _logList = table;
            if (_logList && _logList->rowCount() > 0) Click(_logList, 0, 0); // starts the log
            return true;
        });
        Wait(Seconds("QV_SHOT_LOG", 40));
        Then([this] {
            if (!_logList) return true;
            QApplication::processEvents();
            Save(Ready(), QStringLiteral("log-manager.png"));
            Click(_logList, 0, 0); // stops it: the program then closes without asking
            return true;
        });
        Then([] { return Quit(); });
    }

    void ViewerPlan()
    {
        Then([] {
            // The filter dialog the log opens with: OK.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->accept();
                return true;
            }
            return false;
        });
        Then([] { return Ready() != nullptr; });
        Wait(Seconds("QV_SHOT_SETTLE", 5));
        Then([this] {
            QApplication::processEvents();
            Save(Ready(), QStringLiteral("viewer.png"));
            return true;
        });
        Then([] { return Quit(); });
    }

    static bool Quit()
    {
        QCoreApplication::exit(0);
        // A program held in a nested loop goes all the same.
        QTimer::singleShot(10000, [] { std::_Exit(0); });
        return true;
    }

    void Poll()
    {
        if (_steps.empty()) {
            _timer.stop();
            return;
        }
        if (_clock.elapsed() > GiveUpMilliseconds) {
            qWarning("qvscreenshot: a step did not come about; saving what is shown");
            Save(MainWindow(), QStringLiteral("unfinished.png"));
            _steps.clear();
            Quit();
            return;
        }
        if (_steps.front()()) {
            _steps.erase(_steps.begin());
            _clock.restart();
        }
    }

    QString _folder;
    QTimer _timer;
    QElapsedTimer _clock;
    std::vector<Step> _steps;
    QTableWidget* _logList = nullptr;
};

} // namespace

class CScreenshotPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "screenshot.json")

public:
    QObject* create(const QString& key, const QString& plan) override
    {
        if (key.compare(QStringLiteral("qvscreenshot"), Qt::CaseInsensitive) != 0) return nullptr;
        return new CShooter(plan);
    }
};

#include "ScreenshotPlugin.moc"
