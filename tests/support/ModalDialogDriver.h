#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;

namespace tamberlode::test {

// Answers the modal dialogs a test opens, as a user would: each modal dialog that becomes
// the active one while the driver lives is handed, once, to the next queued step. Steps run
// from a timer inside the dialog's own event loop, so they must return rather than block
// while another dialog is expected.
class ModalDialogDriver : public QObject {
public:
    using Step = std::function<void(QDialog*)>;

    ModalDialogDriver();

    void then(Step step);
    int dialogsSeen() const { return int(m_seen.size()); }
    QDialog* dialog(int index) const { return m_seen.value(index); }

    static void clickButton(QDialog* dialog, const QString& text);
    static void pressKey(QDialog* dialog, Qt::Key key);

private:
    void poll();

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QPointer<QDialog>> m_seen;
};

} // namespace tamberlode::test
