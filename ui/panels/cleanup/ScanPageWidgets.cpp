#include "ui/panels/cleanup/ScanPageWidgets.h"

#include "app/Theme.h"
#include "ui/StyleSheets.h"
#include "ui/widgets/TableStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tamberlode::scanpage {

namespace {

QString token(const char* color) { return QString::fromLatin1(color); }

} // namespace

QString browseButton()
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                          "padding: 5px 12px; font-size: 12px; color: %2; }"
                          "QPushButton:hover { border-color: %3; color: %3; }")
        .arg(token(themeColorBorderStrong()), token(themeColorText()), token(themeColorAccent()));
}

QString startButton()
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 5px 18px; "
                          "border-radius: 8px; font-size: 12px; font-weight: 500; }"
                          "QPushButton:hover { background: %2; }")
        .arg(token(themeColorAccent()), token(themeColorTextEmphasis()));
}

QString cancelButton()
{
    return QStringLiteral("QPushButton { background: palette(base); border: 1px solid %1; color: %1; "
                          "padding: 5px 14px; border-radius: 8px; font-size: 12px; }"
                          "QPushButton:hover { background: %2; }")
        .arg(token(themeColorDanger()), token(themeColorDangerSoft()));
}

QString secondaryButton()
{
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %2; "
                          "border-radius: 8px; padding: 5px 14px; font-size: 12px; }"
                          "QPushButton:hover { border-color: %3; color: %3; }"
                          "QPushButton:disabled { background: %4; color: %5; border-color: %2; }")
        .arg(token(themeColorTextSecondary()), token(themeColorBorder()), token(themeColorAccent()),
             token(themeColorHover()), token(themeColorTextTertiary()));
}

QHBoxLayout* rowLayout(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLineEdit* searchField(QWidget* page)
{
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("search"));
    field->setPlaceholderText(QStringLiteral("在结果中搜索文件名 / 路径..."));
    field->setClearButtonEnabled(true);
    field->setStyleSheet(stylesheet::textField());
    return field;
}

QPushButton* bottomButton(QPushButton* button, const QString& text, const QString& toolTip, const QString& styleSheet)
{
    button->setText(text);
    button->setToolTip(toolTip);
    button->setStyleSheet(styleSheet);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
    return button;
}

} // namespace tamberlode::scanpage
