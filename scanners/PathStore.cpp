#include "scanners/PathStore.h"

#include <cstring>

namespace tamberlode {

PathStore::Id PathStore::add(const platform::FileTreeEntry& entry)
{
    const std::size_t nameLength = std::strlen(entry.name);
    if (m_folders.empty() || *entry.directory != m_lastDirectory) {
        // The walk's own joining gives the folder's prefix, whatever it does at a root or a
        // trailing separator.
        QByteArray prefix = entry.encodedPath();
        prefix.chop(qsizetype(nameLength));
        m_folders.push_back(std::move(prefix));
        m_lastDirectory = *entry.directory;
    }
    m_names.append(entry.name, nameLength);
    m_folderOf.push_back(quint32(m_folders.size() - 1));
    m_nameEnds.push_back(m_names.size());
    return Id(m_folderOf.size() - 1);
}

void PathStore::pathInto(Id id, QByteArray& path) const
{
    const QByteArray& folder = m_folders[m_folderOf[id]];
    const std::size_t nameStart = id == 0 ? 0 : m_nameEnds[id - 1];
    const std::size_t nameLength = m_nameEnds[id] - nameStart;
    // Shrinking keeps the room, so a reused buffer allocates only for a longer path.
    path.resize(folder.size() + qsizetype(nameLength));
    char* out = path.data();
    std::memcpy(out, folder.constData(), std::size_t(folder.size()));
    std::memcpy(out + folder.size(), m_names.data() + nameStart, nameLength);
}

QByteArray PathStore::path(Id id) const
{
    QByteArray path;
    pathInto(id, path);
    return path;
}

} // namespace tamberlode
