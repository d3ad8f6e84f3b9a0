/*
 * Holds the log as a list in memory and rewrites the whole file after each change. The constructor
 * fills the list from disk; from then on record() and clear() change the list, save it and emit
 * their signal, in that order. recordSimple() fills in an entry and passes it to record().
 */
#include "core/OperationLogService.h"

#include "core/AppPaths.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFile.h"
#include "platform/StoredFile.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace tamberlode {

namespace {

const QString kTag = QStringLiteral("[OperationLogService]");

} // namespace

OperationLogService::OperationLogService()
{
    load();
}

QString OperationLogService::filePath()
{
    return appDataDir() + QStringLiteral("/operation_log.json");
}

void OperationLogService::load()
{
    const QString path = filePath();
    const platform::StoredFileContent content = platform::readStoredFile(path);
    if (content.missing)
        return;
    // The list stays empty here, and the next save() writes to this same path, so the unreadable
    // file has to be out of the way before then.
    if (!content.ok) {
        moveDamagedFileAside(kTag, path, QStringLiteral("操作日志无法读取 (%1)").arg(content.error));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content.bytes);
    // Text that fails to parse gives a null document, for which isArray() is false too, so this
    // one test covers broken JSON and a top-level object.
    if (!document.isArray()) {
        moveDamagedFileAside(kTag, path, QStringLiteral("操作日志不是有效的 JSON 数组"));
        return;
    }
    const QJsonArray entries = document.array();
    for (const QJsonValue& entry : entries) {
        // Other elements are skipped, and the next save() drops them from the file.
        if (entry.isObject())
            m_records.append(OperationRecord::fromJson(entry.toObject()));
    }
    trimToCap();
}

void OperationLogService::save() const
{
    QJsonArray entries;
    for (const OperationRecord& entry : m_records)
        entries.append(entry.toJson());
    // The old file stays as it was; the entries live on in memory and go out with the next save.
    // The undo fields hold previous values as they were (a secret variable's too), so the file
    // is for its owner's eyes only.
    QString error;
    if (!AtomicFileWriter::write(filePath(), QJsonDocument(entries).toJson(QJsonDocument::Compact), &error,
                                 /*ownerOnly=*/true))
        qWarning().noquote() << "[OperationLogService] operation_log.json 写入失败:" << error;
}

void OperationLogService::trimToCap()
{
    // With 1003 records the first three, the oldest, are removed.
    if (m_records.size() > kMaxRecords)
        m_records.remove(0, m_records.size() - kMaxRecords);
}

void OperationLogService::record(const OperationRecord& entry)
{
    // The time is filled in on a copy, so the list, the file and the signal's receivers all get
    // the same stamped entry.
    OperationRecord copy = entry;
    if (!copy.time.isValid())
        copy.time = QDateTime::currentDateTime();
    m_records.append(copy);
    trimToCap();
    save();
    // Emitted even when the write failed, since save() only logs that and the entry is in the
    // list.
    emit recorded(copy);
}

void OperationLogService::recordSimple(const QString& category, const QString& action, const QString& target,
                                       bool success, const QString& detail, const QString& source)
{
    // The time is left invalid for record() to stamp, and the undo fields keep their defaults, so
    // such an entry is not undoable.
    OperationRecord entry;
    entry.category = category;
    entry.action = action;
    entry.target = target;
    entry.success = success;
    entry.detail = detail;
    entry.source = source;
    record(entry);
}

void OperationLogService::clear()
{
    // The file is kept and becomes an empty array.
    m_records.clear();
    save();
    emit cleared();
}

} // namespace tamberlode
