/*
 * Checks how a property changes its choice by text or by index, and how it asks its device about
 * the change. A fake device records each ChangeProperty call and answers with a flag that the
 * tests flip. An unknown text or index must fail before the device is asked, while a refusal by
 * the device leaves the new choice stored. The last test covers the default input and output
 * counts.
 */
#include "HAL/Property.h"

#include <gtest/gtest.h>

#include <sstream>

#include "HAL/Config.h"
#include "HAL/Device.h"
#include "HAL/Specifications.h"

namespace {

using Orvik::HAL::Property::CProperty;

// A device that answers ChangeProperty as told and remembers the question.
class CFakeDevice : public Orvik::HAL::Device::IDevice {
public:
    void Configure(const Orvik::HAL::Config::CManager&) override {}
    void ExportSettings(Orvik::HAL::Config::CManager&) override {}
    CProperty& GetProperty(const std::string&) override { throw std::invalid_argument("Type"); }
    std::vector<CProperty> GetProperties() override { return {}; }
    void EditSettings() override {}
    const std::string& GetSettingsFile() override { return path; }
    bool ChangeProperty(const std::string& type, unsigned short index) override
    {
        asked.emplace_back(type, index);
        return accept;
    }

    bool accept = true;
    std::vector<std::pair<std::string, unsigned short>> asked;
    std::string path;
};

} // namespace

TEST(Property, SetByTextTakesTheFirstEqualChoiceAndKeepsARefusedOne)
{
    CFakeDevice device;
    CProperty property(device, "Mode", {"a", "x", "x"}, 0);
    // Choices 1 and 2 are both "x"; the search settles on 1, and the device is asked with that
    // index.
    property.Set(std::string("x"));
    EXPECT_EQ(property.IndexGet(), 1);
    ASSERT_EQ(device.asked.size(), 1u);
    EXPECT_EQ(device.asked[0], std::make_pair(std::string("Mode"), static_cast<unsigned short>(1)));

    property.Set(static_cast<unsigned short>(0));
    device.accept = false;
    try {
        property.Set(std::string("x"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Data");
    }
    // The exception does not roll the change back: the property moved from "a" to "x" although the
    // device refused.
    EXPECT_EQ(property.Get(), "x");
}

TEST(Property, Refusals)
{
    CFakeDevice device;
    CProperty property(device, "Connection", {"LPT1", "LPT2", "LPT3"}, 1);
    try {
        property.Set(std::string("lpt1")); // case-sensitive
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Data");
    }
    try {
        // Three choices allow indexes 0 to 2, so 3 is the first one refused.
        property.Set(static_cast<unsigned short>(3));
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The type here is Connection, so "Mode" is the message for a refused index and not the
        // property's type.
        EXPECT_STREQ(e.what(), "Mode");
    }
    EXPECT_EQ(property.IndexGet(), 1);
    EXPECT_TRUE(device.asked.empty());

    device.accept = false;
    try {
        property.Set(static_cast<unsigned short>(2));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Mode");
    }
    EXPECT_EQ(property.Get(), "LPT3");
}

TEST(Property, StreamsTypeAndIndex)
{
    CFakeDevice device;
    CProperty property(device, "Mode", {"a", "b", "c"}, 2);
    std::ostringstream out;
    property << out;
    EXPECT_EQ(out.str(), "Mode\n2\n");

    CProperty copy(property);
    EXPECT_EQ(copy.TypeGet(), "Mode");
    EXPECT_EQ(copy.Enumerate().size(), 3u);
}

TEST(Property, IndexBeyondTheChoicesIsAnErrorNotACrash)
{
    CFakeDevice device;
    // The constructor accepts index 4 for a single choice; reading the text is what throws.
    CProperty property(device, "Mode", {"a"}, 4);
    EXPECT_THROW(property.Get(), std::invalid_argument);
}

TEST(Specifications, DefaultsAreZero)
{
    Orvik::HAL::IID::CSpecifications none;
    EXPECT_EQ(none.analogInputs + none.analogOutputs + none.digitalInputs + none.digitalOutputs, 0u);
    Orvik::HAL::IID::CSpecifications some(1, 2, 3, 4);
    EXPECT_EQ(some.digitalOutputs, 4u);
}
