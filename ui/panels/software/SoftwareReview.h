#pragma once

#include "core/records/UninstallEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// The AI's second opinion on installed programs: one request carries the programs as a JSON
// array, the reply is a JSON array of verdicts matched back by id. Names, versions, publishers
// and paths come from the registry, so they travel as JSON string values only.
namespace tamberlode::softwarereview {

struct Request {
    QStringList ids;  // entryId of each program, in request order
    QString userText; // the question with the compact JSON array
};

struct Verdict {
    QString id;
    QString verdict; // as returned, not validated
    QString reason;
};

QString systemPrompt();
Request buildRequest(const QList<UninstallEntry>& items);
// The elements of the reply's array that carry both an id and a verdict, in reply order.
// Text around one array (a code fence, a sentence) is dropped; anything else gives none.
QList<Verdict> parseReply(const QString& reply);

} // namespace tamberlode::softwarereview
