/*
 * Answers assistive technology from the live Min, Max and Position of a TProgressBar, keeping no
 * copy of them. The position goes out by two routes: as a percentage through the text query, and
 * as the raw number with its bounds through the value interface. Both routes clamp it to the range
 * first.
 */
#include "AccessibleProgressBar.h"

#include "AccessibleFactory.h"
#include "ProgressBar.h"

namespace platform_detail {

AccessibleProgressBar::AccessibleProgressBar(TProgressBar *progressBar)
    : QAccessibleWidget(progressBar, QAccessible::ProgressBar)
{ }

TProgressBar *AccessibleProgressBar::progressBar() const
{
    return static_cast<TProgressBar *>(widget());
}

void *AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the second base must happen before the pointer becomes void, because that base
    // lies at another address within the object.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleProgressBar::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return AccessibleName(progressBar());
    case QAccessible::Value: {
        // The share done, as the bar itself shows it.
        const qint64 span = qint64(progressBar()->Max()) - progressBar()->Min();
        if (span <= 0)
            return QString();
        // With Min 50, Max 250 and Position 100, done is 50 of 200 and the text is "25%". The
        // division rounds down, so 100% appears only at Max.
        const qint64 done
                = qBound(qint64(0), qint64(progressBar()->Position()) - progressBar()->Min(), span);
        return QString::number(done * 100 / span) + QLatin1Char('%');
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleProgressBar::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
}

QVariant AccessibleProgressBar::currentValue() const
{
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires, when Max is less than Min.
    return qBound(progressBar()->Min(), progressBar()->Position(),
                  qMax(progressBar()->Min(), progressBar()->Max()));
}

QVariant AccessibleProgressBar::maximumValue() const
{
    return qMax(progressBar()->Min(), progressBar()->Max());
}

QVariant AccessibleProgressBar::minimumValue() const
{
    return progressBar()->Min();
}

QVariant AccessibleProgressBar::minimumStepSize() const
{
    return 0;
}

} // namespace platform_detail
