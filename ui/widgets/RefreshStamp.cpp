#include "ui/widgets/RefreshStamp.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tamberlode {

RefreshStamp::RefreshStamp(QPushButton* button, QBoxLayout* row)
    : QLabel(button->parentWidget())
{
    setObjectName(QStringLiteral("refresh-stamp"));
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QLabel { %1 }").arg(stylesheet::label(themeColorTextSecondary(), 12)));
    hide();
    row->insertWidget(row->indexOf(button) + 1, this);
    // Armed on press: a page that lists synchronously finishes inside its clicked handler,
    // before any later clicked connection would run.
    connect(button, &QPushButton::pressed, this, [this] { m_asked = true; });
}

void RefreshStamp::refreshFinished()
{
    if (!m_asked)
        return;
    m_asked = false;
    setText(textAt(QTime::currentTime()));
    show();
}

QString RefreshStamp::textAt(const QTime& time)
{
    return QStringLiteral("已刷新 %1").arg(time.toString(QStringLiteral("HH:mm:ss")));
}

} // namespace tamberlode
