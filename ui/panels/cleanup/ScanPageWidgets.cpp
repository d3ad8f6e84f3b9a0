/*
 * Creates and styles the small pieces that scan pages share: rows, the search field, the summary
 * bar, bottom buttons and their icons. A page keeps the returned pointers, changes texts and
 * enabled states through them, and connects the signals itself.
 */
#include "ui/panels/cleanup/ScanPageWidgets.h"

#include "gui/HoverIconButton.h"
#include "gui/IconHelper.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "ui/widgets/TableStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamberlode::scanpage {

QString unreadableNote(int files, int folders)
{
    // Starts empty, and each part brings its own separator: 3 files and 0 folders give " · 3
    // 个文件无法读取", and two zeros give an empty note.
    QString note;
    if (files > 0)
        note += QStringLiteral(" · %1 个文件无法读取").arg(files);
    if (folders > 0)
        note += QStringLiteral(" · %1 个文件夹无法读取").arg(folders);
    return note;
}

QLabel* addSummaryBar(QVBoxLayout* layout, QWidget* page, const QString& objectName, const QString& text,
                      const QString& legend)
{
    auto* bar = new QFrame(page);
    bar->setObjectName(objectName);
    bar->setStyleSheet(stylesheet::card(objectName, 8));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(18);
    const QString labelStyle = stylesheet::label(themeColorTextSecondary(), 12);
    QLabel* summary = stylesheet::plainLabel(text, labelStyle);
    summary->setObjectName(QStringLiteral("summary"));
    // The stretch gives the summary the spare width and pushes a legend to the right edge.
    row->addWidget(summary, 1);
    if (!legend.isEmpty())
        row->addWidget(stylesheet::plainLabel(legend, labelStyle));
    layout->addWidget(bar);
    return summary;
}

QHBoxLayout* rowLayout(int spacing)
{
    // Has no parent yet; the caller must add it to a layout, which then takes ownership.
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
    // The page has to enable the button once its action has something to work on.
    button->setEnabled(false);
    return button;
}

void setSparklesIcons(HoverIconButton* button)
{
    const QString sparkles = QStringLiteral("app/sparkles.svg");
    button->setIcons(IconHelper::icon(sparkles, QColor(themeColorAccent()), 14),
                     IconHelper::icon(sparkles, QColor(stylesheet::textOnFill()), 14));
    // Matches the size the icons are requested in, so they are not scaled.
    button->setIconSize(QSize(14, 14));
}

} // namespace tamberlode::scanpage
