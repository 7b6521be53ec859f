/*
 * Binds each folder-access list to its repository call; the lambdas hold the repository by
 * reference, so it must outlive both notifiers.
 */
#include "features/folder_access/state/folder_notifiers.h"

#include "features/folder_access/data/folder_repository.h"

FolderRequestsNotifier::FolderRequestsNotifier(FolderRepository& repository, QObject* parent)
    : FolderList([&repository] { return repository.listRequests(); }, parent) {}

FolderGrantedNotifier::FolderGrantedNotifier(FolderRepository& repository, QObject* parent)
    : FolderList([&repository] { return repository.listGranted(); }, parent) {}
