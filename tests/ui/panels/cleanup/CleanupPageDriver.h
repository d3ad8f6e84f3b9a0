#pragma once

// What the cleanup page tests share: finding the page's widgets as a user would, by their
// text, and answering the delete consent and the warning that may follow it.

#include "support/ModalDialogDriver.h"
#include "support/UnprivilegedScope.h"
#include "support/WidgetShot.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace tamberlode::test {

// Runs a scan of the page with `start` and waits for its end with `wait`, acting as a user
// whom permissions bind (UnprivilegedScope); false when that cannot be, or the scan did not end.
template <typename Page>
bool scanAsUser(Page& page, const QString& root, void (*start)(Page&, const QString&), bool (*wait)(Page&))
{
    const UnprivilegedScope unprivileged;
    if (!UnprivilegedScope::permissionsBind())
        return false;
    start(page, root);
    return wait(page);
}

// The rows of a delete under a scan root reached through a link: the link as it was at the scan,
// and the link pointed elsewhere since, where files of the same names and sizes lie.
inline void addLinkedRootRows()
{
    QTest::addColumn<bool>("repointed");
    QTest::newRow("the link as at the scan") << false;
    QTest::newRow("the link now leads elsewhere") << true;
}

inline QPushButton* button(QWidget* page, const QString& text)
{
    for (QPushButton* candidate : page->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qWarning() << "no button" << text;
    return nullptr;
}

inline QString textOf(QWidget* page, const char* name)
{
    return page->findChild<QLabel*>(QLatin1String(name))->text();
}

inline bool hasColor(QWidget* widget, const char* color)
{
    return test::WidgetShot::textColorOf(widget) == QLatin1String(color);
}

// What the consent dialog and the warning after it said.
struct DeleteAnswers {
    QString consentSummary;
    QString consentDetail;
    QString warningTitle;
    QString warningText;
};

// Records the consent's summary and detail and answers it with `answer`; then records and
// closes the warning, when one follows.
inline void answerDelete(ModalDialogDriver& driver, DeleteAnswers& answers, const QString& answer)
{
    driver.then([&answers, answer](QDialog* dialog) {
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->text().startsWith(QStringLiteral("即将")))
                answers.consentSummary = label->text();
            if (label->text().startsWith(QStringLiteral("完整路径"))
                || label->text().startsWith(QStringLiteral("合计大小"))
                || label->text().startsWith(QStringLiteral("将清理")))
                answers.consentDetail = label->text();
        }
        ModalDialogDriver::clickButton(dialog, answer);
    });
    driver.then([&answers](QDialog* dialog) {
        answers.warningTitle = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            answers.warningText = box->text();
        dialog->accept();
    });
}

} // namespace tamberlode::test
