#pragma once

#include <QAccessibleWidget>

class TUpDown;

namespace platform_detail {

// Shows a TUpDown to assistive technology as a spin button. Its value is the
// position; setting a value, or the increase and decrease actions, go through
// TUpDown::Press exactly as presses of the arrows do, so the changing event
// runs for each step and Min, Max and Increment hold. A value between steps
// is approached by whole presses that never pass it: from 100 in steps of 100,
// asking for 250 lands on 200, and from 400 on 300. Its name is its own
// accessible name or else the caption of the group box it stands in.
class AccessibleUpDown : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleUpDown(TUpDown *upDown);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    TUpDown *upDown() const;
};

} // namespace platform_detail
