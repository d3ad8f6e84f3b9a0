/*
 * Builds the input row of a scan page and keeps its widgets in step with the one scan behind it.
 * The order of use is mayStartScan, then startScan, which locks the row, then scanEnded or
 * scanFailed, which unlock it. Unlocking happens when the worker reports its end, while its thread
 * may still be finishing, so mayStartScan asks the run itself and not the state of the buttons.
 */
#include "ui/panels/cleanup/ScanRootRow.h"

#include "gui/ButtonSheets.h"
#include "gui/StyleSheets.h"
#include "gui/ToolTipStyle.h"
#include "ui/panels/cleanup/ScanPageWidgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace tamberlode {

namespace {

QPushButton* rowButton(QWidget* page, const QString& text, const QString& styleSheet)
{
    auto* button = new QPushButton(text, page);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(styleSheet);
    return button;
}

} // namespace

ScanRootRow::ScanRootRow(QWidget* page, const QList<MinimumSize>& sizes, int selected)
    : m_layout(scanpage::rowLayout(8))
{
    m_rootEdit = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::HomeLocation), page);
    m_rootEdit->setObjectName(QStringLiteral("root"));
    m_rootEdit->setPlaceholderText(QStringLiteral("选择扫描根目录 (默认: 当前用户主目录)"));
    m_rootEdit->setStyleSheet(stylesheet::textField());
    m_layout->addWidget(m_rootEdit, 1);

    m_browseButton = rowButton(page, QStringLiteral("浏览…"), stylesheet::browseButton());
    // The row is no QObject, so the page serves as the connection's context. The lambda keeps this
    // row's address: the row must not move or go away while the page can still deliver clicks.
    QObject::connect(m_browseButton, &QPushButton::clicked, page, [this, page] { pickRoot(page); });
    m_layout->addWidget(m_browseButton);

    m_minSizeBox = new QComboBox(page);
    m_minSizeBox->setObjectName(QStringLiteral("minSize"));
    for (const MinimumSize& size : sizes)
        m_minSizeBox->addItem(size.text, QVariant::fromValue(size.bytes));
    m_minSizeBox->setCurrentIndex(selected);
    setToolTipStyledSheet(m_minSizeBox, stylesheet::comboBox());
    m_layout->addWidget(m_minSizeBox);

    m_startButton = rowButton(page, QStringLiteral("开始扫描"), stylesheet::startScanButton());
    m_layout->addWidget(m_startButton);
    m_cancelButton = rowButton(page, QStringLiteral("取消"), stylesheet::cancelScanButton());
    // Same state as setScanning(false) leaves: start visible, cancel hidden.
    m_cancelButton->hide();
    m_layout->addWidget(m_cancelButton);
}

QString ScanRootRow::root() const
{
    return m_rootEdit->text().trimmed();
}

bool ScanRootRow::rootIsFolder() const
{
    const QString folder = root();
    // QDir takes an empty path as the current directory, which exists, so empty text has to be
    // ruled out first.
    return !folder.isEmpty() && QDir(folder).exists();
}

qint64 ScanRootRow::minimumSize() const
{
    // Without a current item the data is an invalid QVariant and the result is 0.
    return m_minSizeBox->currentData().value<qint64>();
}

void ScanRootRow::setScanning(bool running) const
{
    m_startButton->setVisible(!running);
    m_cancelButton->setVisible(running);
    m_rootEdit->setEnabled(!running);
    m_browseButton->setEnabled(!running);
    m_minSizeBox->setEnabled(!running);
}

void ScanRootRow::pickRoot(QWidget* parent) const
{
    const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("选择扫描根目录"),
                                                             m_rootEdit->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        m_rootEdit->setText(folder);
}

bool ScanRootRow::mayStartScan(QLabel* status) const
{
    if (scanRunning())
        return false;
    if (!rootIsFolder()) {
        stylesheet::showStatus(status, QStringLiteral("路径不存在: %1").arg(root()), themeColorDanger());
        return false;
    }
    return true;
}

void ScanRootRow::scanEnded()
{
    // scanRunning() stays true after this until the thread has ended, so an early click on the
    // unlocked start button is still refused by mayStartScan.
    m_scan.workerEnded();
    setScanning(false);
}

void ScanRootRow::scanFailed(QLabel* status, const QString& reason)
{
    scanEnded();
    stylesheet::showStatus(status, QStringLiteral("扫描失败: %1").arg(reason), themeColorDanger());
}

} // namespace tamberlode
