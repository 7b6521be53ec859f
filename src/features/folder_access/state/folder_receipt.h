#pragma once

#include "features/folder_access/data/folder_request.h"

#include <QDateTime>
#include <QString>

// The history's date texts and the plain-text receipt of a request, meant
// to be pasted into a ticket or an e-mail. Dates are shown in local time.
namespace folder_receipt {

// "dd/MM/yyyy às HH:mm".
QString fmtDataHora(const QDateTime& at);
// "dd/MM HH:mm".
QString fmtHora(const QDateTime& at);
// Labelled lines, labels padded to 16, each line ended by a line feed.
QString comprovante(const FolderRequest& request);

}  // namespace folder_receipt
