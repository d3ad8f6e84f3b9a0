#pragma once

#include "mcp/ConsentRequest.h"

#include <QDialog>

class QBoxLayout;

namespace tamberlode {

// The question asked before an operation that changes the machine: modal, above all other
// windows, and refusing on Enter. It has no time limit of its own; callers construct it,
// exec() it and read granted().
class ConsentDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConsentDialog(const ConsentRequest& request, QWidget* parent = nullptr);

    // True only when the user pressed "允许"; every other ending leaves it false.
    bool granted() const { return m_granted; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addHeader(QBoxLayout* layout, const QString& summary);
    void addButtons(QBoxLayout* layout);

    bool m_granted = false;
};

} // namespace tamberlode
