/*
 * Lets assistive technology read and change a TUpDown. Reads come straight from the control, while
 * changes become arrow presses: one for a named action, as many as needed for a requested value.
 * Both ways of changing do nothing while the control is disabled.
 */
#include "AccessibleUpDown.h"

#include "AccessibleFactory.h"
#include "UpDown.h"

#include <cmath>

namespace platform_detail {

AccessibleUpDown::AccessibleUpDown(TUpDown *upDown)
    : QAccessibleWidget(upDown, QAccessible::SpinBox)
{ }

TUpDown *AccessibleUpDown::upDown() const
{
    return static_cast<TUpDown *>(widget());
}

void *AccessibleUpDown::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleUpDown::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return AccessibleName(upDown());
    case QAccessible::Value:
        return QString::number(upDown()->Position());
    default:
        return QAccessibleWidget::text(t);
    }
}

QVariant AccessibleUpDown::currentValue() const
{
    return upDown()->Position();
}

void AccessibleUpDown::setCurrentValue(const QVariant &value)
{
    bool ok = false;
    const double wanted = value.toDouble(&ok);
    // Infinity and NaN can arrive as valid doubles with ok set, so they need their own test before
    // the conversion to int.
    if (!ok || !std::isfinite(wanted) || !upDown()->isEnabled())
        return;
    TUpDown *control = upDown();
    // Bounded while still a double, so a request such as 1e12 becomes Max instead of overflowing
    // the int.
    const int target
            = int(qBound(double(control->Min()), std::round(wanted), double(control->Max())));
    for (;;) {
        // Read afresh on each round, since a press may have moved the control, and the direction
        // is then chosen again from where it stands.
        const int position = control->Position();
        if (position == target)
            return;
        const bool up = target > position;
        const TUDBtnType button = up ? TUDBtnType::btNext : TUDBtnType::btPrev;
        const int next = control->NextPosition(button);
        // The next position is asked for before pressing, so a step that would pass the target is
        // not made and raises no changing event.
        if ((up && next > target) || (!up && next < target))
            return;
        control->Press(button);
        // A changing handler that refuses the move, or a zero increment.
        if (control->Position() == position)
            return;
    }
}

QVariant AccessibleUpDown::maximumValue() const
{
    return upDown()->Max();
}

QVariant AccessibleUpDown::minimumValue() const
{
    return upDown()->Min();
}

QVariant AccessibleUpDown::minimumStepSize() const
{
    return upDown()->Increment();
}

QStringList AccessibleUpDown::actionNames() const
{
    return {increaseAction(), decreaseAction()};
}

void AccessibleUpDown::doAction(const QString &actionName)
{
    if (!upDown()->isEnabled())
        return;
    // A name that matches neither action is ignored.
    if (actionName == increaseAction())
        upDown()->Press(TUDBtnType::btNext);
    else if (actionName == decreaseAction())
        upDown()->Press(TUDBtnType::btPrev);
}

QStringList AccessibleUpDown::keyBindingsForAction(const QString &) const
{
    return {};
}

} // namespace platform_detail
