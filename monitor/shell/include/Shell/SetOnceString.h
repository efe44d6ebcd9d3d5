// A text that takes only its first assignment.
#pragma once

#include <QString>

namespace Orvik::Quorvane {

class CSetOnceString {
public:
    QString Get() const { return _text; }
    void Set(const QString& text)
    {
        if (_set) return;
        _text = text;
        _set = true;
    }
    bool IsSet() const { return _set; }

private:
    QString _text;
    bool _set = false;
};

} // namespace Orvik::Quorvane
