// A scripted user for tests: answers every request of the UI services with
// the next step of its script, in order, and records what was asked. A
// request without a matching step is a failure the test reads back
// (Failures), answered as if cancelled.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QStringList>

#include "Ui/UiServices.h"

namespace Orvik::Ui {

class CScriptedUi : public IUiServices {
public:
    enum class Kind { Box, FileOpen, FileSave, Folder, Dialog };

    struct Request {
        Kind kind = Kind::Box;
        Box box;             ///< Box: the box, caption and icon resolved
        FileRequest file;    ///< FileOpen, FileSave; Folder: caption and initial folder
        QString dialogTitle; ///< Dialog: its window title
        QString dialogClass; ///< Dialog: its class name (meta-object)
        int depth = 0;       ///< Box: how many boxes were open around it
    };

    /// The next box is answered with `button`.
    CScriptedUi& Answer(Button button);
    /// The next box stays open, running the events as a modal box does,
    /// until `until` holds (a failure after 30 s) and the events that came
    /// meanwhile ran; then it is answered `button`.
    CScriptedUi& AnswerAfter(Button button, std::function<bool()> until);
    /// Whether a box of AnswerAfter is open; callable from any thread.
    bool HoldingGet() const { return _holding; }
    /// The next file chooser gives `path` (empty: cancelled), chosen under
    /// `filter` (empty: the chooser's first, as a chooser starts).
    CScriptedUi& File(const QString& path, const QString& filter = QString());
    /// The next folder chooser gives `folder` (nullopt: cancelled).
    CScriptedUi& Folder(std::optional<QString> folder);
    /// The next modal dialog is shown and handed to `step`, which plays the
    /// user (accept, reject, type); the dialog's result is the answer.
    CScriptedUi& Dialog(std::function<void(QDialog&)> step);

    Button MessageBox(const Box& box, QWidget* parent) override;
    QString FileOpen(const FileRequest& request, QWidget* parent) override;
    QString FileSave(const FileRequest& request, QWidget* parent) override;
    std::optional<QString> FolderChoose(const QString& title, const QString& folder, QWidget* parent) override;
    int DialogRun(QDialog& dialog) override;
    /// A box of AnswerAfter is open.
    bool ModalOpenGet() const override { return _boxesOpen > 0; }

    const std::vector<Request>& Requests() const { return _requests; }
    /// The texts of the boxes shown so far.
    QStringList BoxTexts() const;
    /// Requests that found no matching step.
    const QStringList& Failures() const { return _failures; }
    /// Steps not used yet.
    std::size_t PendingGet() const { return _steps.size(); }
    void Clear();

private:
    struct Step {
        Kind kind;
        Button button = Button::None;
        std::optional<QString> text;
        std::function<void(QDialog&)> dialog;
        QString filter; ///< file choosers: the filter chosen
        std::function<bool()> until;
    };
    QString _FileAnswer(const FileRequest& file, Kind kind);
    std::optional<Step> _Next(Kind kind, const QString& what);

    std::deque<Step> _steps;
    std::vector<Request> _requests;
    QStringList _failures;
    int _boxesOpen = 0;
    std::atomic<bool> _holding = false;
};

} // namespace Orvik::Ui
