/*
 * Tests the input, output and hardware forms without a window: a dialog is made over a
 * configuration, its fields are changed as text, and FieldsCheck accepts them or names the control
 * and prompt. Apply then stores the result, so tests of refusals look at the answer and tests of
 * storage look at the configuration afterwards. Many cases sit in tables where "accepted" stands
 * for no failure.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Admin/ConfigHardwareDialog.h"
#include "Admin/ConfigInputDialog.h"
#include "Admin/ConfigOutputDialog.h"
#include "AdminModelFixture.h"
#include "qvtest/CommaLocale.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Config::CManager;
using Orvik::IO::CCalibration;

/// The bench with a simulator 0, so the new forms' connection 0 names a device.
CManager WithSimulator()
{
    CManager configuration = admintest::Bench();
    // The simulator comes after the bench's two devices, so it is hardware.back() and has index 2.
    configuration.hardware.push_back(admintest::Device(0, 0));
    return configuration;
}

// Gives acceptance a text of its own, so one table column can hold both prompts and successes.
std::string Prompt(const std::optional<FieldFailure>& failure)
{
    return failure ? failure->message : "accepted";
}

/// The same where a refusal must name `control`.
std::string Prompt(const std::optional<FieldFailure>& failure, int control)
{
    // Acceptance has no control to compare, so the check applies to refusals alone.
    if (failure) {
        EXPECT_EQ(failure->control, control) << failure->message;
    }
    return Prompt(failure);
}

TEST(ConfigInputDialog, NewFormShowsTheIdentityAndItsEquation)
{
    CManager configuration = WithSimulator();
    CConfigInputDialog dialog(configuration);
    const CConfigInputDialog::Fields fields = dialog.FieldsGet();
    EXPECT_EQ(fields.type, 0);
    EXPECT_EQ(fields.id, "1");
    EXPECT_EQ(fields.connection, "0");
    EXPECT_EQ(fields.channel, "0");
    EXPECT_EQ(fields.reference, "0");
    EXPECT_EQ(fields.gain, "1");
    // The stored coefficients are {0, 1}; the text starts with the highest power and ends in a
    // blank.
    EXPECT_EQ(dialog.EquationGet(), "1 0 ");
    EXPECT_EQ(dialog.FormulaGet(), "C(x) = 1x^1 + 0");
    CConfigInputDialog::Fields ticked = fields;
    ticked.logarithmic = true;
    EXPECT_EQ(Prompt(dialog.FieldsCheck(ticked)), "accepted");
    // The logarithm simply takes the place of x in the formula text, hence "1ln (x)^1".
    EXPECT_EQ(dialog.FormulaGet(), "C(x) = 1ln (x)^1 + 0");
    EXPECT_TRUE(dialog.RecordGet().userVisible);

    struct Case {
        const char* equation;
        const char* formula;
    };
    // Parsing keeps the numbers before the first unreadable word, so "3 abc 4" leaves 3. Text that
    // yields no coefficient at all shows as <Invalid>, and "2,5" is such text here because no
    // comma locale is set.
    for (const Case& c :
         {Case{"2.5", "C(x) = 2.5"}, Case{"3 abc 4", "C(x) = 3"}, Case{"3 2 1", "C(x) = 3x^2 + 2x^1 + 1"},
          Case{"", "<Invalid>"}, Case{"2,5", "<Invalid>"}, Case{"nan", "<Invalid>"}}) {
        SCOPED_TRACE(c.equation);
        dialog.EquationEdit(c.equation);
        EXPECT_EQ(dialog.FormulaGet(), c.formula);
        const auto failure = dialog.FieldsCheck(fields);
        // The formula and the check must agree: OK is refused exactly when the formula shows
        // <Invalid>.
        EXPECT_EQ(failure.has_value(), std::string(c.formula) == "<Invalid>");
        if (failure) {
            EXPECT_EQ(failure->control, CConfigInputDialog::Equation);
        }
    }
    // The dialog has accepted several forms by now, but Apply was never called.
    EXPECT_EQ(ConfigSamples::Body(configuration), ConfigSamples::Body(WithSimulator()))
        << "nothing is stored before OK";
}

TEST(ConfigInputDialog, RefusedFieldsGiveTheirPrompts)
{
    CManager configuration = WithSimulator();
    struct Case {
        const char* what;
        void (*change)(CConfigInputDialog::Fields&);
        int control;
        std::string prompt;
    };
    // The values past 65535 guard against narrowing before the range check: 65536 would become
    // connection 0 and 65537 connection 1, and both are devices here.
    const Case cases[] = {
        {"id 0", [](auto& f) { f.id = "0"; }, CConfigInputDialog::Id, PromptInputId},
        {"id 65536", [](auto& f) { f.id = "65536"; }, CConfigInputDialog::Id, PromptInputId},
        {"id taken", [](auto& f) { f.id = "10"; }, CConfigInputDialog::Id, "Another input has this id."},
        {"connection 65536", [](auto& f) { f.connection = "65536"; }, CConfigInputDialog::Connection, PromptUnsigned16},
        {"connection 65537", [](auto& f) { f.connection = "65537"; }, CConfigInputDialog::Connection, PromptUnsigned16},
        {"no device", [](auto& f) { f.connection = "2"; }, CConfigInputDialog::Connection, PromptNoDevice},
        {"channel -1", [](auto& f) { f.channel = "-1"; }, CConfigInputDialog::Channel, PromptUnsigned16},
        {"sub-channel empty", [](auto& f) { f.subChannel = ""; }, CConfigInputDialog::SubChannel, PromptUnsigned16},
        {"reference 70000", [](auto& f) { f.reference = "70000"; }, CConfigInputDialog::Reference, PromptUnsigned16},
        {"gain x", [](auto& f) { f.gain = "x"; }, CConfigInputDialog::Gain, PromptNumber},
        {"gain 0", [](auto& f) { f.gain = "0"; }, CConfigInputDialog::Gain, PromptNumber},
        {"gain inf", [](auto& f) { f.gain = "inf"; }, CConfigInputDialog::Gain, PromptNumber},
        {"gain 1.234,5", [](auto& f) { f.gain = "1.234,5"; }, CConfigInputDialog::Gain, PromptNumber},
    };
    // All the refusals must also hold where the system writes decimals with a comma; "1.234,5"
    // mixes both marks and is still no number.
    qvtest::CommaLocaleScope comma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case keeps one case's values from reaching the next.
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        // Id 5 is free and differs from the proposed 1, so the last check in this loop can tell
        // whether a refused form stored anything.
        fields.id = "5";
        c.change(fields);
        const auto failure = dialog.FieldsCheck(fields);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->control, c.control);
        EXPECT_EQ(failure->message, c.prompt);
        EXPECT_EQ(dialog.RecordGet().id, 1) << "a refused form keeps its values";
    }
    CConfigInputDialog dialog(configuration);
    CConfigInputDialog::Fields fields = dialog.FieldsGet();
    // Blanks around a number are ignored, and 65535 is the highest id that fits.
    fields.id = " 65535 ";
    fields.gain = "-2.5e-3";
    EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), "accepted");
    EXPECT_EQ(dialog.RecordGet().id, 65535);
    EXPECT_EQ(dialog.RecordGet().gain, -2.5e-3);
    // The comma case runs only if the system really has such a locale; otherwise "1,5" would
    // rightly be refused.
    if (comma.system) {
        fields.gain = "1,5";
        EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), "accepted") << "the locale's decimal comma";
        EXPECT_EQ(dialog.RecordGet().gain, 1.5);
    }
}

// The converters scan sub-channels 0 to 15 of a channel: an input on another
// would never have a reading, so the dialog refuses it, naming the limit.
// Devices without such a limit take any sub-channel.
TEST(ConfigInputDialog, SubChannelsTheDeviceCannotScanAreRefused)
{
    struct Case {
        std::uint16_t kind;
        const char* subChannel;
        std::string prompt;
    };
    const std::string model401 = "The A/D converter model 401 scans sub-channels 0 to 15 only.";
    // Sub-channels 15 and 16 stand on either side of the limit. The kinds without a limit must
    // accept 16 or more, which shows that the refusal depends on the device and not on the field's
    // range.
    const Case cases[] = {
        {4, "16", model401},
        {4, "65535", model401},
        {4, "15", "accepted"},
        {3, "16", "The A/D converter model 301 scans sub-channels 0 to 15 only."},
        {1, "16", "The A/D converter model 201 scans sub-channels 0 to 15 only."},
        {0, "16", "The Simulator scans sub-channels 0 to 15 only."},
        {2, "16", "accepted"},
        {5, "16", "accepted"},
        {6, "300", "accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.subChannel);
        CManager configuration;
        // The only device has id 7, so the connection has to be set in each form; the proposed one
        // would name no device.
        configuration.hardware.push_back(admintest::Device(c.kind, 7));
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = c.kind == 2 ? 4 : 0; // a digital line is read as a signal
        fields.connection = "7";
        fields.subChannel = c.subChannel;
        // Naming the control makes sure that a refusal comes from the sub-channel and not from the
        // type or the connection.
        EXPECT_EQ(Prompt(dialog.FieldsCheck(fields), CConfigInputDialog::SubChannel), c.prompt);
    }

    // An input already on such a sub-channel is refused until it is moved.
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(4, 7));
    // The entry is written straight into the table, since the form itself would not accept
    // sub-channel 16.
    configuration.hardware.back().block.analogInputs[3] = {0, 16, 0.0, 0.0};
    configuration.inputs.push_back(admintest::Input(3, 0, 7));
    CConfigInputDialog edit(configuration, 3);
    CConfigInputDialog::Fields fields = edit.FieldsGet();
    // Nothing was edited, yet the check looks at the whole form and not only at changed fields.
    EXPECT_EQ(Prompt(edit.FieldsCheck(fields)), model401);
    fields.subChannel = "0";
    EXPECT_EQ(Prompt(edit.FieldsCheck(fields)), "accepted");
}

// A device that delivers nothing an input's type converts gives it no value:
// a converter has no on/off line and no temperature an instrument sends, an
// instrument hands a thermocouple Celsius rather than its emf, a digital line
// is only on or off. The form is refused, naming the devices that can serve
// and those of the configuration that are such.
TEST(ConfigInputDialog, TypesTheDeviceCannotServeAreRefused)
{
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(0, 0));
    configuration.hardware.push_back(admintest::Device(2, 3));
    configuration.hardware.push_back(admintest::Device(5, 5));
    // Device 1 is added after 3 and 5, so the prompts that list "0, 1 or 5" also show that ids are
    // sorted and not given in the order of the configuration.
    configuration.hardware.push_back(admintest::Device(1, 1));
    // The prompt names every kind of device that could serve, even kinds this configuration lacks,
    // but only the connections that exist in it.
    const std::string serial = "a Serial Instrument or a Tarvelo Serial Instrument can: set Connection to 5.";
    const std::string analog = "a Simulator, an A/D converter model 201, an A/D converter model 301 or an A/D "
                               "converter model 401 can: set Connection to 0 or 1.";
    struct Case {
        int type;
        const char* connection;
        std::string prompt;
    };
    const std::string simulator = "Device 0, a Simulator, cannot deliver what an input of this type reads; ";
    const std::string instrument = "Device 5, a Serial Instrument, cannot deliver what an input of this type reads; ";
    // Each type is tried on a device that can serve it, on one that cannot, or on both. Types 0
    // and 5 are accepted on the serial instrument while 8, 2 and 23 are not, so the rule follows
    // the type and not just the device.
    const Case cases[] = {
        {4, "0", simulator + "a Parallel DIO can: set Connection to 3."},
        {24, "0", simulator + serial},
        {26, "0", simulator + serial},
        {4, "1",
         "Device 1, an A/D converter model 201, cannot deliver what an input of this type reads; a Parallel "
         "DIO can: set Connection to 3."},
        {4, "3", "accepted"},
        {24, "5", "accepted"},
        {26, "5", "accepted"},
        {8, "5", instrument + analog},
        {2, "5", instrument + analog},
        {23, "5", instrument + analog},
        {0, "5", "accepted"},
        {5, "5", "accepted"},
        {0, "3",
         "Device 3, a Parallel DIO, cannot deliver what an input of this type reads; a Simulator, an A/D converter "
         "model 201, an A/D converter model 301, an A/D converter model 401, a Serial Instrument or a Tarvelo "
         "Serial Instrument can: set Connection to 0, 1 or 5."},
        {6, "3",
         "Device 3, a Parallel DIO, cannot deliver what an input of this type reads; a Simulator, an A/D "
         "converter model 201, an A/D converter model 301, an A/D converter model 401, a Serial Instrument "
         "or a Tarvelo Serial Instrument can: set Connection to 0, 1 or 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " on " + c.connection);
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = c.type;
        fields.connection = c.connection;
        // The connection is the control to blame, although choosing another type would help as
        // well.
        EXPECT_EQ(Prompt(dialog.FieldsCheck(fields), CConfigInputDialog::Connection), c.prompt);
    }

    // Without such a device the form says to add one.
    CManager simulated;
    simulated.hardware.push_back(admintest::Device(0, 0));
    CConfigInputDialog dialog(simulated);
    CConfigInputDialog::Fields fields = dialog.FieldsGet();
    // Type 24 needs a serial instrument and the simulator is the only device, so there is no
    // connection to suggest.
    fields.type = 24;
    EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)),
              simulator + "a Serial Instrument or a Tarvelo Serial Instrument can, and this configuration has none: "
                          "add one with Edit > New Hardware, or choose another Type.");

    // An input made otherwise is refused until it is moved; OK files it in
    // its new device's table.
    configuration.hardware[0].block.analogInputs[7] = {0, 3, 0.0, 0.0};
    // This record is added directly, as the form would refuse type 24 on device 0.
    configuration.inputs.push_back(admintest::Input(7, 24, 0));
    CConfigInputDialog edit(configuration, 7);
    fields = edit.FieldsGet();
    EXPECT_EQ(Prompt(edit.FieldsCheck(fields)), simulator + serial);
    fields.connection = "5";
    ASSERT_EQ(Prompt(edit.FieldsCheck(fields)), "accepted");
    edit.Apply();
    // Apply must remove the old entry from device 0 and file it on device 5, which is the third in
    // the vector.
    EXPECT_EQ(configuration.hardware[0].block.analogInputs.count(7), 0u);
    EXPECT_EQ(configuration.hardware[2].block.analogInputs.count(7), 1u);
}

TEST(ConfigInputDialog, ReferencesThatCloseARingAreRefused)
{
    // Solid-state inputs 3, 5 and 7 on the simulator, whose references are
    // only carried; each case sets references, then edits input `edited` to
    // name `reference`.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> before;
        std::uint16_t edited;
        std::uint16_t reference;
        std::string prompt;
    };
    // Each pair reads as input and the input it names. In "three", 5 names 7 and 7 names 3, so
    // letting 3 name 5 closes the ring; the prompt lists its members in ascending order. A chain
    // that ends, or that names an id no input has, is no ring.
    const Case cases[] = {
        {"itself", {}, 5, 5, "Reference cycle: inputs 5"},
        {"a pair", {{7, 5}}, 5, 7, "Reference cycle: inputs 5, 7"},
        {"three", {{5, 7}, {7, 3}}, 3, 5, "Reference cycle: inputs 3, 5, 7"},
        {"a chain", {{5, 7}, {7, 3}}, 3, 0, "accepted"},
        {"a chain onwards", {{7, 3}}, 5, 7, "accepted"},
        {"no such input", {}, 5, 99, "accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CManager configuration = WithSimulator();
        for (std::uint16_t id : {3, 5, 7}) {
            // Type 3 puts no demand on its reference, so any refusal here comes from the ring
            // check alone.
            configuration.inputs.push_back(admintest::Input(id, 3, 0));
            configuration.hardware.back().block.analogInputs[id] = {0, 0, 0.0, 0.0};
        }
        // The references are set in the records directly, so they take effect before the dialog
        // under test is opened.
        for (const auto& [id, reference] : c.before)
            for (auto& input : configuration.inputs)
                if (input.id == id) input.reference = reference;
        CConfigInputDialog dialog(configuration, c.edited);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.reference = std::to_string(c.reference);
        EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), c.prompt);
    }
    // A new input that the others already name closes a ring too.
    CManager configuration = WithSimulator();
    configuration.inputs.push_back(admintest::Input(3, 3, 0));
    // Input 4 does not exist yet, so this reference leads nowhere until the form below gives the
    // new input that id.
    configuration.inputs.back().reference = 4;
    CConfigInputDialog dialog(configuration);
    CConfigInputDialog::Fields fields = dialog.FieldsGet();
    fields.id = "4";
    fields.reference = "3";
    EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), "Reference cycle: inputs 3, 4");
}

// A new input goes on a free id and the first free channel of the device, so
// that the form's defaults are accepted time after time; it may be named, and
// a name another input has (in any case) is refused.
TEST(ConfigInputDialog, NewFormProposesAFreeIdAndChannelAndTakesAName)
{
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(0, 0));
    // The unnamed input in the middle shows that an empty name is allowed and does not disturb the
    // proposals that follow.
    for (const char* name : {"Cold junction", "", "Oven"}) {
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = 3;
        fields.name = name;
        ASSERT_EQ(Prompt(dialog.FieldsCheck(fields)), "accepted") << "the form's defaults, " << name;
        // Apply is what moves the proposals on: the next dialog finds this id and channel taken.
        dialog.Apply();
    }
    const auto& table = configuration.hardware[0].block.analogInputs;
    ASSERT_EQ(configuration.inputs.size(), 3u);
    for (std::uint16_t id : {1, 2, 3}) {
        EXPECT_EQ(configuration.inputs[id - 1u].id, id);
        EXPECT_EQ(table.at(id).channel, 0);
        // All three share channel 0 and take sub-channels 0, 1 and 2, so no two inputs read the
        // same place.
        EXPECT_EQ(table.at(id).subchannel, id - 1) << "one channel each";
    }
    EXPECT_EQ(configuration.inputs[0].name, "Cold junction");
    EXPECT_EQ(configuration.inputs[1].name, "");

    CConfigInputDialog dialog(configuration);
    CConfigInputDialog::Fields fields = dialog.FieldsGet();
    EXPECT_EQ(fields.id, "4");
    EXPECT_EQ(dialog.NameShownGet(fields.id), "Input 4") << "the name it goes by without one";
    // Input 2 was stored with an empty name, so it goes by its id as well.
    EXPECT_EQ(dialog.NameShownGet("2"), "Input 2");
    fields.name = "cold JUNCTION";
    const auto failure = dialog.FieldsCheck(fields);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->control, CConfigInputDialog::Name);
    EXPECT_EQ(failure->message, "Another input has this name.");
    // Blanks around the name are dropped before it is stored.
    fields.name = "  Bath  ";
    ASSERT_FALSE(dialog.FieldsCheck(fields));
    dialog.Apply();
    EXPECT_EQ(configuration.inputs.back().name, "Bath");
    // Its own name is no other input's.
    CConfigInputDialog edit(configuration, 1);
    // The comparison must leave out the edited record, or no named input could be saved again.
    EXPECT_EQ(Prompt(edit.FieldsCheck(edit.FieldsGet())), "accepted");
}

// What a type does with its reference decides what the form takes: a
// thermocouple has no reading without its cold junction (a temperature), a
// differential thermocouple measures against 0 °C until its probe is chosen,
// a thermistor may take the current of a resistor; the list offers the
// inputs that can serve and the hint names the one chosen.
TEST(ConfigInputDialog, ReferenceIsWhatTheTypeNeeds)
{
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(0, 0));
    {
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = 8;
        // There is no input at all yet, so the prompt says to make one first. Once a candidate
        // exists the same mistake gets the shorter prompt in the table below.
        const auto failure = dialog.FieldsCheck(fields);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->control, CConfigInputDialog::Reference);
        EXPECT_EQ(failure->message, "A thermocouple needs its reference input, the one that reads its cold junction: "
                                    "make that input first (a Solid State or Thermistor at the terminals), then this "
                                    "one.");
    }
    // 1 a voltmeter, 2 a solid-state cold junction, 3 a resistor.
    for (int code : {0, 3, 5}) {
        // The ids come from the form's own proposals, which give 1, 2 and 3 in the order of the
        // loop.
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = code;
        fields.name = code == 3 ? "Cold junction" : "";
        ASSERT_FALSE(dialog.FieldsCheck(fields));
        dialog.Apply();
    }
    CConfigInputDialog dialog(configuration);
    // Only the solid state reads a temperature, so it is the one candidate. The entry pairs the id
    // with the text the list shows.
    EXPECT_EQ(dialog.ReferenceCandidatesGet(8), (std::vector<TypeEntry>{{2, "2  Cold junction (Solid State)"}}));
    // The resistor is the one input that can give a current; having no name, it is listed as Input
    // 3.
    EXPECT_EQ(dialog.ReferenceCandidatesGet(2), (std::vector<TypeEntry>{{3, "3  Input 3 (Resistor)"}}));
    EXPECT_TRUE(dialog.ReferenceCandidatesGet(0).empty());
    EXPECT_EQ(dialog.ReferenceHintGet(8, "2"), "A thermocouple reads its cold junction's temperature from its "
                                               "reference input.\nInput 2: Cold junction (Solid State).");
    // A volt meter makes no use of its reference, so there is nothing to hint at, whatever id is
    // given.
    EXPECT_EQ(dialog.ReferenceHintGet(0, "2"), "");

    struct Case {
        int type;
        const char* reference;
        std::string prompt;
    };
    // Type 8 must have a fitting reference, while 16 and 2 may have 0 for none but still refuse
    // one of the wrong sort. Type 0 ignores the field, so even the unknown id 99 passes.
    const Case cases[] = {
        {8, "0",
         "A thermocouple needs its reference input, the one that reads its cold junction: choose it under "
         "Reference."},
        {8, "2", "accepted"},
        {8, "1", "Input 1 is a Volt Meter, which reads no temperature."},
        {8, "3", "Input 3 is a Resistor, which reads no temperature."},
        {8, "99", "No input has this id."},
        {16, "0", "accepted"},
        {16, "1", "Input 1 is a Volt Meter, which reads no temperature."},
        {2, "0", "accepted"},
        {2, "3", "accepted"},
        {2, "2", "Input 2 is a Solid State, which gives no current."},
        {0, "99", "accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.reference);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = c.type;
        fields.reference = c.reference;
        EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), c.prompt);
    }
    // Only part of the hint is compared, which leaves its other wording free to change.
    EXPECT_NE(dialog.ReferenceHintGet(16, "0").find("fixed 0 °C"), std::string::npos);
}

// OK gives the channels of the simulated converter (and of a model 201, which
// may run simulated) starts at which their inputs read plausibly; other
// converters' descriptors are left as they are.
TEST(ConfigInputDialog, OkGivesSimulatedChannelsTheirStart)
{
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(0, 0));
    configuration.hardware.push_back(admintest::Device(1, 1));
    configuration.hardware.push_back(admintest::Device(3, 3));
    // Each new dialog proposes the next free id across the whole configuration, so devices 0, 1
    // and 3 get inputs 1, 2 and 3.
    for (std::uint16_t connection : {0, 1, 3}) {
        CConfigInputDialog dialog(configuration);
        CConfigInputDialog::Fields fields = dialog.FieldsGet();
        fields.type = 3;
        fields.connection = std::to_string(connection);
        ASSERT_FALSE(dialog.FieldsCheck(fields));
        dialog.Apply();
    }
    // The form's equation takes kelvin for volts: 25 °C at 298.15 V.
    EXPECT_NEAR(configuration.hardware[0].block.analogInputs.at(1).value, 298150.0, 0.01);
    EXPECT_NEAR(configuration.hardware[1].block.analogInputs.at(2).value, 298150.0, 0.01);
    // Input 3 sits on a model 301, whose descriptor gets no start value and stays at zero.
    EXPECT_EQ(configuration.hardware[2].block.analogInputs.at(3).value, 0.0);
}

TEST(ConfigInputDialog, EditFormKeepsWhatWasNotEdited)
{
    CManager configuration = WithSimulator();
    // An id without a record cannot be edited, so the constructor throws before there is a form.
    EXPECT_THROW(CConfigInputDialog(configuration, 99), std::invalid_argument);
    configuration.inputs.push_back(admintest::Input(30, 2, 77)); // a thermistor; no device 77
    try {
        // The record exists but its device does not, so the constructor must throw; reaching the
        // next line is the failure.
        CConfigInputDialog dialog(configuration, 30);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "ID");
    }

    // A logarithmic calibration of two segments, 0.1 first: untouched by OK.
    Orvik::Config::Node::CInput& input = configuration.inputs.back();
    // Connection 1 names a real device, but it has no entry for 30 yet, so the form opens with
    // channel 0.
    input.connection = 1;
    input.calibration = CCalibration(CCalibration::Segments{{0.0, {0.1}}, {50.0, {1.0, 2.0}}}, true);
    const CCalibration calibration = input.calibration;
    {
        CConfigInputDialog dialog(configuration, 30);
        // The form shows only the first segment; the digits are the exact neighbourhood of the
        // double nearest to 0.1.
        EXPECT_EQ(dialog.EquationGet(), "0.10000000000000000555 ");
        const CConfigInputDialog::Fields fields = dialog.FieldsGet();
        EXPECT_EQ(fields.channel, "0") << "no entry yet";
        EXPECT_TRUE(fields.logarithmic);
        EXPECT_EQ(configuration.hardware[1].block.analogInputs.count(30), 0u) << "made only by OK";
        ASSERT_FALSE(dialog.FieldsCheck(fields));
        dialog.Apply();
    }
    // Both segments survive although the form showed just one, because an equation that was not
    // edited is not parsed again.
    EXPECT_EQ(configuration.inputs.back().calibration, calibration);
    EXPECT_EQ(configuration.hardware[1].block.analogInputs.count(30), 1u);

    // Edited, the equation becomes one segment at 0.0.
    CConfigInputDialog dialog(configuration, 30);
    // Entering the very same text counts as an edit, so the second segment is given up.
    dialog.EquationEdit(dialog.EquationGet());
    ASSERT_FALSE(dialog.FieldsCheck(dialog.FieldsGet()));
    dialog.Apply();
    // The logarithmic flag is kept, and the value parsed from the long text is again exactly 0.1.
    EXPECT_EQ(configuration.inputs.back().calibration, CCalibration(CCalibration::Segments{{0.0, {0.1}}}, true));
}

TEST(ConfigInputDialog, UnitsOfInputsWhoseParameterHoldsThem)
{
    struct Case {
        int code;
        std::uint32_t parameter;
        std::uint32_t stored;
    };
    // A unit the type accepts is kept, as 9 is for type 6; another is replaced by the type's
    // default, so 1 becomes 7 there. Types 8 and 0 keep no unit in the parameter and pass it
    // through unchanged.
    const Case cases[] = {{6, 0, 7},  {6, 9, 9},  {6, 1, 7},   {24, 10, 1}, {24, 2, 2},
                          {26, 1, 6}, {26, 6, 6}, {8, 33, 33}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParameterUnitsChecked(c.code, c.parameter), c.stored) << c.code << " " << c.parameter;
    CManager configuration = WithSimulator();
    configuration.hardware.push_back(admintest::Device(5, 5));
    CConfigInputDialog dialog(configuration);
    CConfigInputDialog::Fields fields = dialog.FieldsGet();
    // The form has no field set for the unit, so the stored 6 comes from the type's own default.
    fields.type = 26;
    fields.connection = "5";
    ASSERT_FALSE(dialog.FieldsCheck(fields));
    dialog.Apply();
    EXPECT_EQ(configuration.inputs.back().parameter, 6u);
    EXPECT_EQ(configuration.inputs.back().userVisible, 1);
}

TEST(ConfigInputDialog, TypeListIsSortedByText)
{
    const std::vector<TypeEntry> entries = CConfigInputDialog::TypeEntriesGet();
    ASSERT_EQ(entries.size(), 27u);
    // The order is by text and not by code, which puts code 19 first and code 0 last.
    EXPECT_EQ(entries.front(), TypeEntry(19, "DifferentialThermocoupleB"));
    // Strictly less also proves that no two types share a text.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].second, entries[i].second);
    EXPECT_EQ(entries.back(), TypeEntry(0, "Volt Meter"));
}

TEST(ConfigOutputDialog, FieldsAndPrompts)
{
    CManager configuration = WithSimulator();
    CConfigOutputDialog dialog(configuration);
    CConfigOutputDialog::Fields fields = dialog.FieldsGet();
    // A new output starts at id 0, unlike a new input, which starts at 1.
    EXPECT_EQ(fields.id, "0");
    EXPECT_EQ(fields.type, 0);
    EXPECT_EQ(Prompt(dialog.FieldsCheck(fields)), "accepted") << "output id 0 is allowed";
    // The list is ordered by text, so code 1 stands before code 0.
    EXPECT_EQ(CConfigOutputDialog::TypeEntriesGet(), (std::vector<TypeEntry>{{1, "Negative Logic"}, {0, "Percent"}}));

    struct Case {
        void (*change)(CConfigOutputDialog::Fields&);
        std::string prompt;
    };
    // Connection 65537 would become device 1 if it were narrowed too early, so it must be refused
    // as a number before any device is looked up.
    const Case cases[] = {
        {[](auto& f) { f.id = "20"; }, "Another output has this id."},
        {[](auto& f) { f.id = "65536"; }, PromptUnsigned16},
        {[](auto& f) { f.connection = "9"; }, PromptNoDevice},
        {[](auto& f) { f.connection = "65537"; }, PromptUnsigned16},
        {[](auto& f) { f.channel = "x"; }, PromptUnsigned16},
        {[](auto& f) { f.subChannel = "-1"; }, PromptUnsigned16},
    };
    for (const Case& c : cases) {
        // Each case changes a copy of the accepted fields, so exactly one field is wrong at a
        // time.
        CConfigOutputDialog::Fields changed = fields;
        c.change(changed);
        EXPECT_EQ(Prompt(dialog.FieldsCheck(changed)), c.prompt);
    }
    EXPECT_THROW(CConfigOutputDialog(configuration, 99), std::invalid_argument);

    // An edit moves the entry from device 3 to device 1, its values kept.
    configuration.hardware[0].block.digitalOutputs[20].value = 4.5;
    CConfigOutputDialog edit(configuration, 20);
    CConfigOutputDialog::Fields moved = edit.FieldsGet();
    EXPECT_EQ(moved.channel, "7");
    // The id, device, channel and type all change in one edit, so Apply must find the old entry by
    // the id and connection it had when the form was opened.
    moved.id = "22";
    moved.connection = "1";
    moved.channel = "3";
    moved.type = 0;
    ASSERT_FALSE(edit.FieldsCheck(moved));
    edit.Apply();
    // The edited record replaces the old one in its place and is not added as a second.
    ASSERT_EQ(configuration.outputs.size(), 1u);
    EXPECT_EQ(configuration.outputs[0].id, 22);
    EXPECT_EQ(configuration.outputs[0].implementation, 0);
    EXPECT_EQ(configuration.hardware[0].block.digitalOutputs.count(20), 0u);
    EXPECT_EQ(configuration.hardware[1].block.digitalOutputs.at(22).channel, 3);
    EXPECT_EQ(configuration.hardware[1].block.digitalOutputs.at(22).value, 4.5);
}

TEST(ConfigHardwareDialog, ProposesAFreeIdAndRefusesTakenOnes)
{
    // Ids 0 and 1 are given in both orders to show that the proposal does not depend on the order
    // of the devices. With no device at all it starts at 0.
    for (const std::vector<std::uint16_t>& ids : {std::vector<std::uint16_t>{0, 1}, {1, 0}, {}}) {
        CManager configuration;
        for (std::uint16_t id : ids)
            configuration.hardware.push_back(admintest::Device(1, id));
        CConfigHardwareDialog dialog(configuration);
        EXPECT_EQ(dialog.FieldsGet().id, ids.empty() ? "0" : "2");
        EXPECT_EQ(dialog.FieldsGet().type, 0);
    }
    CManager configuration;
    configuration.hardware.push_back(admintest::Device(1, 1));
    CConfigHardwareDialog dialog(configuration);
    // Typing 12 passes through a taken 1.
    EXPECT_EQ(Prompt(dialog.FieldsCheck({"1", 2})), "Another device has this id.");
    EXPECT_EQ(Prompt(dialog.FieldsCheck({"65536", 2})), PromptUnsigned16);
    EXPECT_EQ(Prompt(dialog.FieldsCheck({"", 2})), PromptUnsigned16);
    EXPECT_EQ(Prompt(dialog.FieldsCheck({"12", 6})), "accepted");
    dialog.Apply();
    ASSERT_EQ(configuration.hardware.size(), 2u);
    // The id and kind come from the last accepted check; the refused ones before it leave no
    // trace.
    EXPECT_EQ(configuration.hardware[1].block.id, 12);
    EXPECT_EQ(configuration.hardware[1].kind, 6);

    const std::vector<TypeEntry> types = CConfigHardwareDialog::TypeEntriesGet();
    ASSERT_EQ(types.size(), 7u);
    // Hardware types are listed by code, where the input and output lists are sorted by text.
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(types[static_cast<std::size_t>(code)].first, code);
    EXPECT_EQ(types[0].second, "Simulator");
}

} // namespace
