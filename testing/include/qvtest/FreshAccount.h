// A user's fresh account for the journeys that start the monitor in-process
// as from the menu: no profile at all, an empty home folder the program runs
// in, the scripted user, and no data exchange server; all given back after.
#pragma once

#include <filesystem>
#include <memory>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Shell/DdeFeed.h"
#include "Ui/ScriptedUi.h"
#include "Ui/UiServices.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace qvtest {

class CFreshAccount : public testing::Test {
protected:
    CFreshAccount() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), _scope(ui)
    {
        Application();
        _before = std::filesystem::current_path();
        std::filesystem::current_path(_home.path().toStdString());
    }
    ~CFreshAccount() override
    {
        std::filesystem::current_path(_before);
        Orvik::Quorvane::DdeFactorySet({});
        Orvik::Quorvane::DdeServerReset();
    }

    /// The home folder, as the program sees it (links resolved).
    QString HomeGet() const { return QDir(_home.path()).canonicalPath(); }

    CTempProfile profile;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;

private:
    QTemporaryDir _home;
    Orvik::Ui::CServicesScope _scope;
    std::filesystem::path _before;
};

} // namespace qvtest
