#pragma once
// A bevel: a one-pixel box frame that looks pressed into (lowered) or raised
// out of the window. It draws nothing else and lets its hint show.

#include <QWidget>

namespace framework {

class Bevel : public QWidget {
public:
    explicit Bevel(QWidget* parent = nullptr);

    /// Lowered (the default): shadow top and left, highlight bottom and right.
    void setRaised(bool raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_raised = false;
};

} // namespace framework
