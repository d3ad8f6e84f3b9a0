#pragma once

#include <QWidget>

class QHideEvent;
class QShowEvent;

namespace tamberlode {

// What every page of the window shares: the page background, set before the page builds its
// children so they are styled under it once, and the show hooks. A page puts its first load or
// probe in firstShown() and what follows its visibility (sampler demand, watches) in shown()
// and hidden(), instead of overriding the events and keeping a first-show flag of its own.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageWidget(QWidget* parent = nullptr);

protected:
    // Once, at the first show, before that show's shown().
    virtual void firstShown() {}
    // At every show and hide, the spontaneous ones (a window restored) included.
    virtual void shown() {}
    virtual void hidden() {}

    void showEvent(QShowEvent* event) final;
    void hideEvent(QHideEvent* event) final;

private:
    bool m_shownBefore = false;
};

} // namespace tamberlode
