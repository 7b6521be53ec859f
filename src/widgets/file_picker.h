#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// A file the user chose in the file-open dialog: its name, and its bytes when
// the dialog gave them, else its path to read them from.
struct PickedFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes;
};
// Opens the file-open dialog over `parent` for files with these extensions;
// nothing when the user chose nothing.
using FilePicker = std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* parent, QStringList extensions)>;
// The native file-open dialog, awaited without a nested event loop.
FilePicker nativeFilePicker();

// The same dialog for several files at once: the chosen ones in the dialog's
// order, none when the user chose nothing.
using MultiFilePicker = std::function<QCoro::Task<QList<PickedFile>>(QWidget* parent, QStringList extensions)>;
MultiFilePicker nativeMultiFilePicker();

// The bytes of a chosen file: empty when they cannot be read; a file over
// `limit` is not read at all (`tooLarge`).
struct PickedBytes {
    QByteArray bytes;
    bool tooLarge = false;
};
PickedBytes readPickedFile(const PickedFile& file, qint64 limit);
