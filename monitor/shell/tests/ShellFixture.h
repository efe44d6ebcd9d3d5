// What the shell's tests share: the one QApplication, a temporary profile and
// folder, the scripted user, an application object, an engine fake and
// configuration documents written (and damaged) on disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include "HAL/Device.h"
#include "HAL/Input.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DdeFeed.h"
#include "Shell/Engine.h"
#include "Ui/ScriptedUi.h"
#include "config/Manager.h"
#include "config/Scramble.h"
#include "qvtest/InertDevice.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace shelltest {

/// An engine that reads the document (so file errors are real) and lists the
/// devices the test gives it.
class CFakeEngine : public Orvik::Quorvane::IEngine {
public:
    std::function<void(const std::string&)> initialize;
    std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> devices;

    void Initialize(const std::string& path) override
    {
        if (initialize) return initialize(path);
        const Orvik::Config::CManager document(path);
        for (const auto& hardware : document.hardware)
            _description = hardware.block.text;
    }
    std::string HardwareDescriptionGet() const override { return _description; }
    void HardwareDescriptionSet(const std::string& text) override { _description = text; }
    std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> ConnectionEnumerate() const override { return devices; }
    void NodeEnumerate(std::vector<xstl::handle<Orvik::IO::AIO>>&) const override {}

private:
    std::string _description;
};

/// A device that only has an id (no thread runs, no channels).
class CIdDevice : public qvtest::CInertDevice<Orvik::HAL::Device::IInput> {
public:
    using CInertDevice::CInertDevice;
    bool GetState(unsigned short) override { return false; }
    void GetValue(unsigned short, Orvik::Unit::Type, double&, Plintho::System::Time::CTime&) override {}
    void SetChannelActive(unsigned short, bool, bool) override {}
    std::vector<unsigned short> EnumerateChannels(bool) override { return {}; }
    std::set<Orvik::Unit::Type> GetUnits() override { return {}; }
};

inline xstl::handle<Orvik::HAL::Device::IDevice> Device(unsigned short id)
{
    return xstl::handle<Orvik::HAL::Device::IInput>(new CIdDevice(id));
}

class ShellTest : public testing::Test {
protected:
    ShellTest() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), uiScope(ui)
    {
        qvtest::Application();
        _workingFolder = std::filesystem::current_path();
    }
    ~ShellTest() override
    {
        std::filesystem::current_path(_workingFolder);
        Orvik::Quorvane::EngineFactorySet({});
        Orvik::Quorvane::DdeFactorySet({});
        Orvik::Quorvane::DdeServerReset();
    }

    std::string FolderGet() const { return folder.path().toStdString(); }

    /// A document with one hardware record (a simulator, id 26) described as `text`.
    static Orvik::Config::CManager Document(const std::string& text = "Bench")
    {
        Orvik::Config::CManager document;
        Orvik::Config::Node::CHardware hardware;
        hardware.kind = 0;
        hardware.block.id = 26;
        hardware.block.text = text;
        document.hardware.push_back(hardware);
        return document;
    }

    std::string DocumentWrite(const std::string& name, const std::string& text = "Bench")
    {
        return DocumentWrite(name, Document(text));
    }

    std::string DocumentWrite(const std::string& name, const Orvik::Config::CManager& document)
    {
        const std::string path = FolderGet() + "/" + name;
        document.Write(path);
        return path;
    }

    /// Writes a file whose bytes (prefix and body) `damage` changes before
    /// they are scrambled.
    std::string DamagedWrite(const std::string& name, const std::function<void(std::string&)>& damage)
    {
        std::ostringstream body;
        Document().Write(body);
        std::string bytes = std::string(4, '\0') + body.str();
        damage(bytes);
        Orvik::Config::Scramble(bytes.data(), bytes.size());
        const std::string path = FolderGet() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void ConfigurationPathSet(const std::string& path)
    {
        Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                                           QString::fromStdString(path));
    }

    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    Orvik::Ui::CServicesScope uiScope;

private:
    std::filesystem::path _workingFolder;
};

} // namespace shelltest
