#pragma once

#include "Object.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TForm;

// A repeating timer on the UI thread. Arming an armed timer does not restart
// its countdown.
class TTimer : public QObject
{
    Q_OBJECT

public:
    // The timer lives as long as its owner form.
    TTimer(TForm *owner, const QString &name, int interval, bool enabled = true);

    int Interval() const { return m_timer.interval(); }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    std::function<void(TObject *Sender)> OnTimer;

private:
    void Update();

    QTimer m_timer;
    bool m_enabled;
};
