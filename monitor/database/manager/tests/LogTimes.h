// Local calendar times of the log manager's tests, all in 2024.
#pragma once

#include "Plintho/System/Time/CTime.h"

namespace logtest {

inline Plintho::System::Time::CTime At(int month, int day, int hour, int minute, int second = 0)
{
    Plintho::System::Time::CTime time;
    time.year = 2024;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

} // namespace logtest
