#pragma once

#include <QAccessibleWidget>

class TProgressBar;

namespace platform_detail {

// Shows a TProgressBar to assistive technology as a read-only progress bar
// whose value is its position between Min and Max. Its name is its own
// accessible name or else the caption of the group box it stands in.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleProgressBar(TProgressBar *progressBar);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    TProgressBar *progressBar() const;
};

} // namespace platform_detail
