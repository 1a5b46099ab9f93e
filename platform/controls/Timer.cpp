/*
 * Runs OnTimer through TApplication::HandleEvent at each timeout of a QTimer, which Update starts
 * or stops to match m_enabled.
 */
#include "Timer.h"

#include "Application.h"
#include "Form.h"

TTimer::TTimer(TForm *owner, const QString &name, int interval, bool enabled)
    : QObject(owner ? owner->Widget() : nullptr), m_enabled(enabled)
{
    setObjectName(name);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            TApplication::HandleEvent([this] { OnTimer(this); });
    });
    Update();
}

void TTimer::SetEnabled(bool enabled)
{
    // Starting a running QTimer restarts its countdown, so an unchanged state returns here.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Update();
}

void TTimer::Update()
{
    if (m_enabled)
        m_timer.start();
    else
        m_timer.stop();
}
