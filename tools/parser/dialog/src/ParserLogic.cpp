/*
 * Holds the state behind the subset dialog and carries out its loading and saving, asking the user
 * through Ui::Services(). A load reads into a separate model and replaces the current one only
 * after the checks pass; the visible inputs then become the items to list. The selection count
 * decides whether saving is enabled, and SaveAs hands the chosen positions to the model's Reduce
 * and turns its result into guidance or a box. Load must succeed before SaveAs has a document to
 * reduce.
 */
#include "Parser/ParserLogic.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QFile>
#include <QStringDecoder>

#include "Profile/Profile.h"
#include "Tools/SaveFile.h"
#include "Ui/UiServices.h"

namespace Orvik::Parser {

namespace {

namespace P = Orvik::Profile;
using Subset::Result;

const QString StartText = QStringLiteral(
    "QVM software works by scanning all probes specified in the .qvc file for your instrument.  If you do not need "
    "to include all the probes in the scan, you can reduce the scan interval by selecting only those probes you "
    "need.  QVParser will make a new .qvc file which includes only the probes you select.  Click on Load QVC and "
    "choose a qvc file to start...");
const QString ChooseText = QStringLiteral(
    "Click on those probes you wish to select.  Hold down Ctrl while clicking or dragging to select multiple probes "
    "at once.");
const QString ContinueText = QStringLiteral(
    "Continue choosing probes.  Hold down Ctrl while clicking or dragging to select multiple probes at once.  Once "
    "you have highlighted all the inputs you wish to include, click Save As and choose a new qvc file name.");
const QString SavedText = QStringLiteral(
    "QVC file was saved successfully.  You may continue producing reduced qvcs or click Exit to close the program.");
const QString ProblemText = QStringLiteral("There was a problem saving the new qvc file.");
const QString ProblemBox = QStringLiteral(
    "There was a problem saving the new qvc file.  Please make sure the disk and file are not write protected and "
    "try again.");
// Starts with two spaces because it is appended directly to a finished sentence.
const QString NotWrittenTail = QStringLiteral("  No file was written.");
// Has no full stop, because its two uses continue it differently: RefusalText adds one, while Load
// goes on with a comma and the number of instruments.
const QString OneInstrumentText = QStringLiteral("QVParser reduces qvc files of exactly one instrument");
const QString Filter = QStringLiteral("QVC Files(*.qvc)");
const QString Suffix = QStringLiteral("qvc");

// Windows-1252 at 0x80-0x9F (0 where the code page has no character);
// everything else maps as Latin-1.
constexpr std::array<char16_t, 32> Cp1252High{0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Gives the boxes a common caption and returns the button pressed. Only the question about
// replacing the loaded file uses that answer; the other calls just inform.
Ui::Button Box(const QString& text, Ui::Buttons buttons = Ui::Buttons::Ok, Ui::Icon icon = Ui::Icon::None,
               Ui::Button defaultButton = Ui::Button::None)
{
    Ui::Box box;
    box.text = text;
    box.caption = QString::fromLatin1(Caption);
    box.buttons = buttons;
    box.icon = icon;
    box.defaultButton = defaultButton;
    return Ui::Services().MessageBox(box);
}

// Goes through QFile::encodeName so that the path has the same bytes Qt itself would use for the
// file name.
std::filesystem::path PathOf(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Compares the files themselves rather than the spelling of their paths, so a link or a relative
// path to the same file also matches. A target that does not exist yet gives false, as does an
// empty path, which is what _loaded is before the first load.
bool SameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return !a.isEmpty() && !b.isEmpty() && std::filesystem::equivalent(PathOf(a), PathOf(b), error) && !error;
}

// What a reduction that wrote nothing says beyond the status line.
QString RefusalText(int result)
{
    // The named results have their cause in the document, so advice about the disk would mislead;
    // any other failure gets the general text.
    switch (result) {
    case Result::NotOneDevice:
        return OneInstrumentText + QLatin1Char('.') + NotWrittenTail;
    case Result::NoDescriptor:
        return QStringLiteral("A probe to keep has no channel in this qvc file.") + NotWrittenTail;
    case Result::BadParameters:
        return QStringLiteral("The instrument settings in this qvc file are damaged.") + NotWrittenTail;
    default:
        return ProblemBox;
    }
}

} // namespace

// Tries strict UTF-8 first and falls back for the whole name if any part is invalid, never mixing
// the two. Bytes C3 A9 decode as one accented letter, while a lone E9 is invalid UTF-8 and becomes
// the same letter through the fallback.
QString NameText(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end of the name count as an error, instead of
    // being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return text;
    QString western;
    western.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table: 0x99 gives index 25, the trade mark sign U+2122. Other
        // bytes equal their code point.
        western += byte >= 0x80 && byte < 0xA0 ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return western;
}

CParserLogic::CParserLogic()
    : _lastPath(P::CProfile(QString::fromLatin1(P::Monitor))
                    .TextGet(QString::fromLatin1(P::QVParser), QString::fromLatin1(P::LastPath))),
      _instruction(StartText), _closeText(QStringLiteral("Cancel"))
{
}

bool CParserLogic::Load(QWidget* parent)
{
    Ui::FileRequest request;
    request.initial = _lastPath;
    request.filter = Filter;
    request.defaultSuffix = Suffix;
    const QString chosen = Ui::Services().FileOpen(request, parent);
    if (chosen.isEmpty()) return false;

    // Remembered before the file is read, so the next chooser starts from this path even when the
    // document is refused. A failed profile write is reported but does not stop the load.
    _lastPath = chosen;
    P::CProfile profile(QString::fromLatin1(P::Monitor));
    if (!profile.TextSet(QString::fromLatin1(P::QVParser), QString::fromLatin1(P::LastPath), _lastPath))
        Box(QStringLiteral("Registry Error: Configuration Path"), Ui::Buttons::Ok, Ui::Icon::Stop);

    // Read into a local model, so that the early returns below leave _model, _loaded and _items
    // describing the previous document.
    Subset::CSubsetConfig model;
    if (model.Load(PathOf(chosen)) != Result::Done) {
        Box(QStringLiteral("Error: could not read qvc."), Ui::Buttons::Ok, Ui::Icon::Stop);
        return false;
    }
    // The reduction serves one instrument: refused before any probe is chosen.
    if (!model.OneInstrumentHolds()) {
        Box(OneInstrumentText +
                QStringLiteral(", and this one holds %1.")
                    .arg(model.hardware.empty() ? QStringLiteral("none") : QString::number(model.hardware.size())),
            Ui::Buttons::Ok, Ui::Icon::Stop);
        return false;
    }
    // Nothing below refuses the document any more, so model, path and items change together.
    // _saveEnabled is not touched here; the caller has to follow with SelectionChanged(0), as the
    // dialog does.
    _model = std::move(model);
    _loaded = chosen;
    _items.clear();
    for (std::size_t i = 0; i < _model.inputs.size(); ++i)
        if (_model.IsVisible(static_cast<int>(i)))
            _items.push_back({NameText(_model.inputs[i].name), static_cast<int>(i)});
    _instruction = ChooseText;
    return true;
}

// Needs only the count: 0 disables saving and shows the choosing text, 1 or more enables it and
// shows the continuing text.
void CParserLogic::SelectionChanged(int selected)
{
    _saveEnabled = selected > 0;
    _instruction = _saveEnabled ? ContinueText : ChooseText;
}

void CParserLogic::SaveAs(const std::vector<int>& positions, QWidget* parent)
{
    Ui::FileRequest request;
    request.filter = Filter;
    request.defaultSuffix = Suffix;
    const QString target = Ui::Services().FileSave(request, parent);
    // Cancelling here, or declining the replacement below, leaves the guidance and the close text
    // as they were.
    if (target.isEmpty()) return;
    // The reduction would replace the only copy of every other probe.
    if (SameFile(target, _loaded) &&
        Box(QStringLiteral("This is the qvc file that is loaded: replacing it loses every probe you did not "
                           "select.  Replace it?"),
            Ui::Buttons::YesNo, Ui::Icon::Warning, Ui::Button::No) != Ui::Button::Yes)
        return;

    std::string failure;
    // Reduce reports in two ways besides its result: the callback shows a warning box while it
    // runs, and `failure` receives text that is used only in the default branch below.
    const int result = _model.Reduce(
        PathOf(target), positions,
        [] {
            Box(QStringLiteral("Unrecognized implementation code, qvc can't be generated properly."), Ui::Buttons::Ok,
                Ui::Icon::Warning);
        },
        &failure);
    // The two Note results tell the user in a box what was added to the selection and leave the
    // guidance unchanged.
    switch (result) {
    case Result::Done:
        _instruction = SavedText;
        break;
    case Result::NoteRange:
        Box(QStringLiteral("Note: this particular instrument can only scan a continuous range of input probes.  The "
                           "qvc file will include extra probes as needed to fill in any gaps."),
            Ui::Buttons::Ok, Ui::Icon::Information);
        break;
    case Result::NoteReference:
        Box(QStringLiteral("Note: certain probes require references for correct measurements; these have been added "
                           "automatically to the qvc."),
            Ui::Buttons::Ok, Ui::Icon::Information);
        break;
    default:
        _instruction = ProblemText;
        // A reason is put in brackets after the text, as in "... try again. (File too large)"; an
        // empty one adds nothing.
        Box(RefusalText(result) + Tools::ReasonAfter(QString::fromStdString(failure)), Ui::Buttons::Ok, Ui::Icon::Stop);
        break;
    }
    // Reached after any attempted reduction, failed ones included, and never set back to Cancel.
    _closeText = QStringLiteral("Exit");
}

} // namespace Orvik::Parser
