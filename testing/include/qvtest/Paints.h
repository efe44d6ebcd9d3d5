// Qt test support: counts the paints of the widgets it is installed on as an
// event filter.
#pragma once

#include <QEvent>
#include <QObject>

namespace qvtest {

class CPaints : public QObject {
public:
    using QObject::QObject;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

} // namespace qvtest
