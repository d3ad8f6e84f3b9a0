/*
 * Builds modal boxes that block the caller until they close, with texts set to plain format before
 * they show, and hands consent requests to a dialog of their own.
 */
#include "gui/MessageBoxes.h"

#include "gui/ConsentDialog.h"

namespace tamberlode::messagebox {

QMessageBox::StandardButton exec(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void showKillFailure(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("结束进程失败"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // The hint depends on this literal wording inside the message; if the text of the failure
    // changes, the box still appears but without the hint.
    if (message.contains(QStringLiteral("OpenProcess 失败")))
        box.setInformativeText(
            QStringLiteral("常见原因:目标是受保护进程 / 系统服务。\n请以管理员身份重启 TamberLode 后重试。"));
    box.exec();
}

bool askConsent(const ConsentRequest& request)
{
    ConsentDialog dialog(request);
    dialog.exec();
    // The answer is read from the dialog itself after exec returns, not from exec's result.
    return dialog.granted();
}

} // namespace tamberlode::messagebox
