#pragma once

#include "support/FileTree.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamberlode::test {

// A machine made of fixture folders: while it lives, HOME, TMPDIR and the Windows base
// variables point into one file tree (children started meanwhile inherit them), with a few
// junk categories filled and links that lead out of them. Destroying it restores the variables.
//
// What the junk table finds there:
//   user_temp        tmp/                         2 entries, 3 files, 6000 bytes
//   crash_dumps      local/CrashDumps/            7 entries, 7 files, 700 bytes, plus two links
//                                                 out of the folder that must never count
//   chrome_cache     local/.../Default/Cache/     1 file, 500 bytes; blocked by chrome.exe
//   jetbrains_cache  local/JetBrains/             1 entry, 1 file, 4096 bytes (devtools, caution)
//   d3d_shader       local/D3DSCache/             empty, so never listed
class JunkFixture {
public:
    JunkFixture()
    {
        point("HOME", m_tree.dir("home"));
        point("TMPDIR", m_tree.dir("tmp"));
        point("LOCALAPPDATA", m_tree.dir("local"));
        point("APPDATA", m_tree.dir("roaming"));
        point("SystemRoot", m_tree.dir("windows"));
        point("ProgramData", m_tree.dir("programdata"));
        point("windir", {});

        m_tree.file("tmp/session.log", 1000);
        m_tree.file("tmp/build/a.o", 2000);
        m_tree.file("tmp/build/b.o", 3000);
        for (int i = 1; i <= 7; ++i)
            m_tree.file(QStringLiteral("local/CrashDumps/app%1.dmp").arg(i), 100);
        m_tree.file("outside/secret.txt", 123456);
        m_tree.symlink("local/CrashDumps/escape", m_tree.path("outside"));
        m_tree.symlink("local/CrashDumps/secret.lnk", m_tree.path("outside/secret.txt"));
        m_tree.file("local/Google/Chrome/User Data/Default/Cache/data_1", 500);
        m_tree.file("local/JetBrains/IdeaIC/index.dat", 4096);
        m_tree.dir("local/D3DSCache");
    }

    ~JunkFixture()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    JunkFixture(const JunkFixture&) = delete;
    JunkFixture& operator=(const JunkFixture&) = delete;

    const FileTree& tree() const { return m_tree; }
    QString path(const QString& relative) const { return m_tree.path(relative); }

private:
    // An empty folder unsets the variable.
    void point(const char* variable, const QString& folder)
    {
        std::optional<QByteArray> old;
        if (qEnvironmentVariableIsSet(variable))
            old = qgetenv(variable);
        m_saved.append({QByteArray(variable), old});
        if (folder.isEmpty())
            qunsetenv(variable);
        else
            qputenv(variable, folder.toLocal8Bit());
    }

    FileTree m_tree;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// The values under `key` of every object in an answer's array, as texts.
inline QStringList fieldOf(const QJsonValue& array, const QString& key)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list.append(value[key].toVariant().toString());
    return list;
}

} // namespace tamberlode::test
