// The model 201's "Hardware Configuration" dialog (template 174). Its values,
// checks, recalculation and apply live in CAD201Dialog; this widget moves the
// control contents in and out, asks for files and shows the notices.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "HAL/Model201/AD201Dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace Orvik::HAL::UI {

class CModel201DialogWidget : public QDialog {
public:
    /// Builds the controls; Initialize fills them.
    explicit CModel201DialogWidget(Implementation::CAD201Dialog& dialog, QWidget* parent = nullptr);

    /// The dialog row of DialogRun: initializes and runs the widget modally.
    static bool Run(Host::ISettingsDialog& dialog, QWidget* parent);

    /// What the dialog does when it is shown: the values into the controls,
    /// then the recalculation.
    void Initialize();

    /// How a notice is shown (a warning box unless replaced).
    using NoticeShow = std::function<void(QWidget* parent, const QString& text)>;
    void NoticeShowSet(NoticeShow show) { _noticeShow = std::move(show); }
    /// How a file is asked for (the platform's file boxes unless replaced);
    /// an empty result is a cancelled box.
    using FileAsk = std::function<QString(QWidget* parent, bool save, const QString& initial, const QString& filter)>;
    void FileAskSet(FileAsk ask) { _fileAsk = std::move(ask); }

    QLineEdit* ComPortEdit() const { return _comPort; }
    QComboBox* BaudBox() const { return _baud; }
    QLineEdit* ScanRateEdit() const { return _scanRate; }
    QSlider* AveragingSlider() const { return _averaging; }
    QLineEdit* AveragingShown() const { return _averagingShown; }
    QSlider* FilterSlider() const { return _filter; }
    QLineEdit* FilterShown() const { return _filterShown; }
    QLineEdit* ScanIntervalEdit() const { return _scanInterval; }
    QLineEdit* MinimumShown() const { return _minimum; }
    QLineEdit* MaximumShown() const { return _maximum; }
    QPushButton* OkButton() const { return _ok; }
    QPushButton* ApplyButton() const { return _apply; }
    QPushButton* SaveButton() const { return _save; }
    QPushButton* LoadButton() const { return _load; }

    /// OK: Apply first while it is enabled; a refused field keeps the dialog
    /// open.
    void accept() override;

private:
    Implementation::CAD201Dialog::Fields _FieldsRead() const;
    void _FieldsShow();
    void _Notice(const std::optional<Implementation::CAD201Dialog::Notice>& notice);
    void _Recalculate();
    void _Apply();
    void _Save();
    void _Load();

    Implementation::CAD201Dialog& _dialog;
    QLineEdit* _comPort;
    QComboBox* _baud;
    QLineEdit* _scanRate;
    QSlider* _averaging;
    QLineEdit* _averagingShown;
    QSlider* _filter;
    QLineEdit* _filterShown;
    QLineEdit* _scanInterval;
    QLineEdit* _minimum;
    QLineEdit* _maximum;
    QPushButton* _ok;
    QPushButton* _cancel;
    QPushButton* _apply;
    QPushButton* _save;
    QPushButton* _load;
    NoticeShow _noticeShow;
    FileAsk _fileAsk;
    // Set while the controls are being filled, so their change signals do
    // not recalculate.
    bool _showing = false;
};

} // namespace Orvik::HAL::UI
