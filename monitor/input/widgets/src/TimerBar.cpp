/*
 * Shows the elapsed time in a read-only field beside a reset button. A repeating timer drives
 * OnTimer, which copies the core's text into the field, and the button drives OnReset, which
 * resets the core and redraws at once.
 */
#include "Input/TimerBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Plintho/Debug.h"

namespace Orvik::Quorvane::Input {

CTimerBar::CTimerBar(QWidget* parent, CTimerBarCore::SteadyClock steady, CTimerBarCore::LocalClock local)
    : QWidget(parent), _core(std::move(steady), std::move(local)), _text(new QLineEdit)
{
    _text->setObjectName(QString::number(Elapsed));
    _text->setReadOnly(true);
    // Room for 48 digits in the field's own font: at 7 pixels a digit, 336 pixels.
    _text->setMinimumWidth(_text->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    auto* reset = new QPushButton(QStringLiteral("&Reset"));
    reset->setObjectName(QString::number(Reset));
    reset->setAutoDefault(false); // Enter in the bar presses nothing
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("Elapsed Time")));
    layout->addWidget(_text);
    layout->addWidget(reset);
    connect(reset, &QPushButton::clicked, this, &CTimerBar::OnReset);
    connect(&_timer, &QTimer::timeout, this, &CTimerBar::OnTimer);
    _timer.start(TickMilliseconds);
}

void CTimerBar::OnTimer()
{
    // The core works from its clock, not from a count of ticks, so a late tick only delays the
    // display.
    _text->setText(QString::fromStdString(_core.TextGet()));
}

void CTimerBar::OnReset()
{
    // An observer's failure must not leave the button's slot.
    try {
        _core.OnReset();
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CTimerBar::OnReset: ") + e.what() + "\n");
    }
    // Reached after a caught failure too, so the field doesn't wait for the next tick.
    OnTimer();
}

} // namespace Orvik::Quorvane::Input
