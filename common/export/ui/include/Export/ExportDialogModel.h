// What the export dialog does, without its widgets: the caption, the format
// list, the channel rows and their selection, what "..." asks for, the
// checks of OK and writing the request back. The dialog moves values in and
// out of its controls and shows what this class tells it to.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Export/ExportOptions.h"

namespace Orvik::Quorvane::Database {

class CExportDialogModel {
public:
    /// Statistic bits of the boxes "Instantaneous", "Average", "Stddev",
    /// "Max", "Min", "Spread", in their order.
    static constexpr std::array<std::uint32_t, 6> StatisticBits = {1, 2, 4, 8, 16, 32};
    static constexpr std::int32_t MaximumN = 65536;
    static constexpr std::size_t DescriptionCharacters = 32;

    /// Copies the options into the controls' values and fills the format
    /// list, whose third entry is selected and copied into the options.
    /// `note` is what the log says of itself (Database::ExportNote), empty
    /// for a whole log of measurements.
    CExportDialogModel(ExportOptions& options, std::int32_t entries, const std::string& logName,
                       const std::string& note);

    std::string Caption() const;
    /// The channel list's place in a client area of this size: the top 40 %
    /// (the viewer's 45 %), inset 10 pixels left and right, 5 top and bottom.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    Rect ListRect(int clientWidth, int clientHeight) const;
    bool Palette() const { return _options.program == ExportProgram::Monitor; }

    // ---- Formats ----------------------------------------------------------------
    /// Descriptions sorted as the list shows them, with their codes.
    const std::vector<std::pair<std::string, std::int32_t>>& Formats() const { return _formats; }
    int FormatIndex() const { return _formatIndex; }
    /// A new selection goes into the options at once, and the location
    /// takes its extension (LocationFit).
    void FormatSelect(int index);

    // ---- Channel rows --------------------------------------------------------------
    const std::vector<std::string>& Rows() const { return _options.channels; }
    bool RowSelected(int row) const { return _selected.count(row) != 0; }
    /// Image of a row: 2 when selected, else 0.
    int RowImage(int row) const { return RowSelected(row) ? 2 : 0; }
    /// A click on a row toggles its selection.
    void RowClick(int row);
    /// A click on the "Select All" header: selects every row, then the next
    /// click deselects every row, and so on.
    void HeaderClick();
    /// The focused cell, moved by the list's navigation codes 'D', 'L', 'R', 'U'.
    std::pair<int, int> FocusGet() const { return _focus; }
    void FocusMove(char code);

    // ---- Control values ---------------------------------------------------------------
    std::string location;
    std::string description;
    bool elapsed = false;
    int unitIndex = ExportOptions::Minutes;
    bool everyNth = false;
    /// The text of the n edit.
    std::string nText;
    std::chrono::year_month_day startDate, endDate;
    std::chrono::seconds startTime{0}, endTime{0}; ///< time of day
    std::array<bool, 6> statistics{};

    bool UnitEnabled() const { return elapsed; }
    bool FilterEnabled() const { return everyNth; }
    /// A statistic the log did not record cannot be chosen.
    bool StatisticEnabled(std::size_t box) const { return (_options.statisticsMask & StatisticBits[box]) != 0; }

    // ---- "..." ------------------------------------------------------------------------
    struct BrowseRequest {
        bool folder = false; ///< a folder chooser, else a save-file dialog
        std::string title;   ///< folder chooser
        std::string filter;  ///< save-file dialog: Qt filter text
        std::string initial;
        std::string suffix;
    };
    BrowseRequest Browse() const;
    /// What the location is for the selected format, as its tool tip says:
    /// a .csv export writes its file (Target) into the location's folder,
    /// named after the description, so that a file name typed there is not
    /// taken for the file written; the tip names that file.
    std::string LocationTip() const;
    /// What the chooser gave: a folder gets a trailing '/'; a file the
    /// format's extension (LocationFit).
    void BrowseChosen(const std::string& chosen);
    /// The location's file name takes the selected format's extension
    /// (LocationForFormat), so that the dialog shows the name of the file
    /// written: when the format changes, when typing in the location ends
    /// and at OK. Not while the user types, which would move the cursor;
    /// not for a folder, which OK refuses. A .csv export's location becomes
    /// the file it writes: the description's name in the location's folder.
    void LocationFit();
    /// The description changed: a .csv export's location, which names the
    /// file after it, follows.
    void DescriptionFit();

    // ---- OK ---------------------------------------------------------------------------
    /// The message that keeps the dialog open, or none. A target that is
    /// no file (a folder, a pipe) keeps it open too.
    std::optional<std::string> OkCheck() const;
    /// The file the export would write.
    std::filesystem::path Target() const;
    /// Before a .csv file of a log with a note (made on a stand-in, or
    /// lacking its latest rows), which has no place for it: the note, "A
    /// .csv file has no place to say so.  Ok to export?".
    std::optional<std::string> NoteQuestion() const;
    /// "The file <target> already exists.  Ok to overwrite?" when it does.
    std::optional<std::string> OverwriteQuestion() const;
    /// Writes the values back into the options (after OkCheck passed).
    void Apply();

private:
    std::uint32_t _Mask() const;
    std::optional<std::int32_t> _N() const;

    ExportOptions& _options;
    std::int32_t _entries;
    std::string _logName;
    std::string _note;
    std::vector<std::pair<std::string, std::int32_t>> _formats;
    int _formatIndex = 0;
    std::set<int> _selected;
    bool _selectAll = false;
    std::pair<int, int> _focus{0, 0};
};

} // namespace Orvik::Quorvane::Database
