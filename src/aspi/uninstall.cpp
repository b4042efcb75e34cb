// The removal of the recorded files and of the destination folders.
#include "aspi/uninstall.h"

#include "engine/multifile.h"
#include "setupinfo/profile.h"
#include "setupinfo/setupinfo.h"
#include "system/registry.h"
#include "ui/pump.h"

#include <algorithm>
#include <vector>

void RemoveGroupFiles(const CGroupMap* pGroups, const CPathName& recordFile,
                      const CDestinationMap* pDestinations) {
    POSITION pos = pGroups->GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        pGroups->GetNextAssoc(pos, strKey, pObject);
        RemoveFilesOfGroup(static_cast<const CGroup*>(pObject), recordFile, pDestinations);
    }
}

void RemoveFilesOfGroup(const CGroup* pGroup, const CPathName& recordFile,
                        const CDestinationMap* pDestinations) {
    CProfileSection section(pGroup->m_strKey);
    section.m_filePath = recordFile;
    CProfileEntry entry;
    for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
        entry.Read();
        short nDestination = DEST_NOT_INSTALLED;
        GetShortField(nDestination, entry.GetValue(), 0, '|');
        RemoveInstalledFile(entry.m_strKey, nDestination, pDestinations);
    }
}

void RemoveInstalledFile(LPCTSTR lpszFileName, int nDestination,
                         const CDestinationMap* pDestinations) {
    // The key names a file in the destination's folder and nothing else: a folder, a
    // drive or ".." in it would have the removal delete a file the setup never put there.
    if (!IsValidFileName(lpszFileName))
        return;
    const CDestination* pDestination = pDestinations->Find(nDestination);
    if (pDestination == NULL)
        return;
    // A destination without a drive is no folder of this machine: its files would be
    // looked for in whatever the current directory is.
    CString strFolder;
    pDestination->m_path.GetFolder(strFolder);
    if (strFolder.IsEmpty())
        return;
    CPathName path(pDestination->m_path);
    path.SetFileName(lpszFileName);

    PumpMessages();

    if (nDestination == DEST_SYSTEM) {
        // Other programs may use the file: only this installation's use of it ends.
        CSharedDllCount count(path.GetPath());
        count.Decrement();
        return;
    }
    path.DeleteFile(TRUE);
}

void RemoveDestinationFolders(const CDestinationMap* pDestinations) {
    std::vector<const CDestination*> folders;
    POSITION pos = pDestinations->GetStartPosition();
    while (pos != NULL) {
        WORD wId = 0;
        CObject* pObject = NULL;
        pDestinations->GetNextAssoc(pos, wId, pObject);
        const CDestination* pDestination = static_cast<const CDestination*>(pObject);
        if (pDestination->m_nId < 0 || pDestination->m_path.GetPath().IsEmpty())
            continue;
        folders.push_back(pDestination);
    }
    // A destination below another (C:\APP\DOCS below C:\APP) goes first, so that the
    // folder above it is empty when its turn comes, whatever the map's order.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const CDestination* a, const CDestination* b) {
                         return a->m_path.GetPath().GetLength() > b->m_path.GetPath().GetLength();
                     });
    for (const CDestination* pDestination : folders)
        pDestination->m_path.RemoveFolder();
}
