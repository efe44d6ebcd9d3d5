#include "Shell/Placement.h"

#include <algorithm>

#include <QRect>

#include "stream/Binary.h"

namespace Orvik::Quorvane {

namespace {

bool Inside(const QRect& area, std::int32_t x, std::int32_t y)
{
    return x >= area.left() && y >= area.top() && x < area.left() + area.width() && y < area.top() + area.height();
}

} // namespace

unsigned Placement::Write(std::ostream& stream) const
{
    unsigned bytes = 0;
    for (std::int32_t value : {length, flags, show, minX, minY, maxX, maxY, left, top, right, bottom})
        bytes += Stream::WriteBinary(stream, value);
    return bytes;
}

unsigned Placement::Read(std::istream& stream)
{
    unsigned bytes = 0;
    for (std::int32_t* value : {&length, &flags, &show, &minX, &minY, &maxX, &maxY, &left, &top, &right, &bottom})
        bytes += Stream::ReadBinary(stream, *value);
    return bytes;
}

bool Placement::Applies(const QRect& area) const
{
    return Inside(area, right, bottom) || Inside(area, left, top);
}

QRect WindowOnScreen(const QRect& window, const std::vector<QRect>& areas)
{
    if (areas.empty()) return window;
    const auto overlap = [&window](const QRect& area) {
        const QRect common = area.intersected(window);
        return static_cast<long long>(common.width()) * common.height();
    };
    QRect area = areas.front();
    for (const QRect& other : areas)
        if (overlap(other) > overlap(area)) area = other;
    const int width = std::clamp(window.width(), 1, std::max(area.width(), 1));
    const int height = std::clamp(window.height(), 1, std::max(area.height(), 1));
    const int left = std::clamp(window.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(window.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

} // namespace Orvik::Quorvane
