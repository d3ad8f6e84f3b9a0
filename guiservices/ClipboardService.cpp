#include "guiservices/ClipboardService.h"

#include "core/AppPaths.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFile.h"
#include "core/JsonFields.h"
#include "platform/StoredFile.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace tamberlode {

namespace {

// Windows' registered formats by which a program keeps its copy out of clipboard monitors
// and the system's history; only their presence counts.
const QStringList kWindowsExclusionFormats{
    QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"),
    QStringLiteral("CanIncludeInClipboardHistory"),
};
// What password managers on Linux desktops put beside a copied secret.
const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

bool carriesWindowsFormat(const QMimeData& content, const QString& name)
{
    // Qt names a registered Windows format it has no MIME type for in this wrapped form.
    return content.hasFormat(name)
        || content.hasFormat(QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name));
}

// An AI profile's share text carries its API key in the clear; it is meant to be pasted
// into this program, not kept in a history file.
bool isAiProfileShareText(const QString& text)
{
    if (!text.trimmed().startsWith(QLatin1Char('{')))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    return json::string(object, QStringLiteral("kind")) == QLatin1String("ai.profile");
}

} // namespace

ClipboardService::ClipboardService()
{
    load();
}

QString ClipboardService::filePath()
{
    return appDataDir() + QStringLiteral("/clipboard.json");
}

bool ClipboardService::isExcluded(const QMimeData& content)
{
    for (const QString& name : kWindowsExclusionFormats) {
        if (carriesWindowsFormat(content, name))
            return true;
    }
    return content.hasFormat(kPasswordManagerHint)
        && content.data(kPasswordManagerHint).trimmed() == QByteArrayLiteral("secret");
}

void ClipboardService::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardService::capture);
}

void ClipboardService::copyBack(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ClipboardService::remove(int index)
{
    if (index < 0 || index >= m_history.size())
        return;
    m_history.removeAt(index);
    save();
    emit itemsChanged();
}

void ClipboardService::clear()
{
    m_history.clear();
    save();
    emit itemsChanged();
}

void ClipboardService::load()
{
    const platform::StoredFileContent content = platform::readStoredFile(filePath());
    if (!content.ok) {
        if (!content.missing)
            qWarning().noquote() << QStringLiteral("[ClipboardService] clipboard.json 无法读取:") << content.error;
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content.bytes);
    if (!document.isArray()) {
        moveDamagedFileAside(QStringLiteral("[ClipboardService]"), filePath(),
                             QStringLiteral("clipboard.json 不是有效的 JSON 数组"));
        return;
    }
    const QJsonArray entries = document.array();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        m_history.append({QDateTime::fromString(json::string(entry, QStringLiteral("time")), Qt::ISODate),
                          json::string(entry, QStringLiteral("text"))});
    }
}

void ClipboardService::save() const
{
    QJsonArray entries;
    for (const ClipboardItem& item : m_history)
        entries.append(QJsonObject{{QStringLiteral("time"), item.time.toString(Qt::ISODate)},
                                   {QStringLiteral("text"), item.text}});
    // Copied texts may be private: the file is for its owner's eyes only.
    QString error;
    if (!AtomicFileWriter::write(filePath(), QJsonDocument(entries).toJson(QJsonDocument::Compact), &error,
                                 /*ownerOnly=*/true))
        qWarning().noquote() << QStringLiteral("[ClipboardService] clipboard.json 写入失败:") << error;
}

void ClipboardService::capture()
{
    const QMimeData* content = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!content || isExcluded(*content))
        return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty() || isAiProfileShareText(text))
        return;
    if (!m_history.isEmpty() && m_history.first().text == text)
        return;
    m_history.prepend({QDateTime::currentDateTime(), text});
    while (m_history.size() > kMaxItems)
        m_history.removeLast();
    save();
    emit itemsChanged();
}

} // namespace tamberlode
