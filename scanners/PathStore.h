#pragma once

#include "platform/FileTreeWalker.h"

#include <QByteArray>

#include <cstddef>
#include <string>
#include <vector>

namespace tamberlode {

// The encoded paths of the files a walk lists, held compactly for scans that keep a great many
// of them: each folder's path once, each file as its folder's number and its name in one
// shared buffer. A million paths of a thousand folders then cost a few bytes beyond their
// names, where a path of their own would cost a heap block each with the folder repeated.
// Filled on one thread; once filled it may be read from any number of threads at once.
class PathStore {
public:
    using Id = quint32;

    // Keeps the entry's path, exactly as FileTreeEntry::encodedPath() gives it; its id.
    Id add(const platform::FileTreeEntry& entry);

    std::size_t size() const { return m_folderOf.size(); }
    // The full path of an entry into `path`, whose room is reused from call to call.
    void pathInto(Id id, QByteArray& path) const;
    QByteArray path(Id id) const;

private:
    // Folder paths with their separator, as the walk joins a name to them.
    std::vector<QByteArray> m_folders;
    // The walk's own folder path of the last entry added, to know the next one's folder
    // without a search. The walk does not promise to give a folder's entries together; a
    // folder met again later only takes another row.
    QByteArray m_lastDirectory;
    std::vector<quint32> m_folderOf;
    std::vector<std::size_t> m_nameEnds; // an entry's name ends where the next one's begins
    std::string m_names;
};

} // namespace tamberlode
