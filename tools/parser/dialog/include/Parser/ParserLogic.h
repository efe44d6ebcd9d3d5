// What the subset tool's dialog does, without its widgets: loading a document
// (remembering it in the profile; one of other than one instrument is
// refused), the visible probes it lists, the guidance text, and saving the
// reduced document with the messages for each result.
// The user is asked through the UI services.
#pragma once

#include <vector>

#include <QString>

#include "subset/SubsetConfig.h"

class QWidget;

namespace Orvik::Parser {

/// The caption of every box.
inline constexpr char Caption[] = "QVParser";

/// An input name's stored bytes as text: UTF-8 when they are valid UTF-8,
/// else the Windows Western code page the documents were written in.
QString NameText(const std::string& bytes);

class CParserLogic {
public:
    struct Item {
        QString text;
        int position = 0; ///< the input's position in the model
    };

    /// Reads the last loaded document's path from the profile.
    CParserLogic();

    /// "Load QVC": the file chooser, the profile, the load. True when the
    /// list was refilled; a document that cannot be read or is not of
    /// exactly one instrument is refused with a box, the model and list
    /// kept.
    bool Load(QWidget* parent = nullptr);
    /// The list's selection changed; `selected` items are selected now.
    void SelectionChanged(int selected);
    /// "Save As" with the selected inputs' positions, ascending.
    void SaveAs(const std::vector<int>& positions, QWidget* parent = nullptr);

    const std::vector<Item>& Items() const { return _items; }
    const QString& Instruction() const { return _instruction; }
    bool SaveEnabled() const { return _saveEnabled; }
    const QString& CloseText() const { return _closeText; }
    const QString& LastPath() const { return _lastPath; }
    const Subset::CSubsetConfig& Model() const { return _model; }

private:
    Subset::CSubsetConfig _model;
    QString _loaded; ///< the document the model holds
    QString _lastPath;
    std::vector<Item> _items;
    QString _instruction;
    bool _saveEnabled = false;
    QString _closeText;
};

} // namespace Orvik::Parser
