/*
 * Opens Qt's file dialog from a coroutine, for one image or several attachments, and reads a
 * chosen file's bytes under a size cap. Both pickers return name and path with no bytes, so
 * choosing reads no content. readPickedFile takes bytes already in hand first and otherwise goes
 * to the path.
 */
#include "widgets/file_picker.h"

#include "widgets/await_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

PickedBytes readPickedFile(const PickedFile& file, qint64 limit) {
    if (file.bytes && !file.bytes->isEmpty()) {
        if (file.bytes->size() > limit) return {{}, true};
        return {*file.bytes, false};
    }
    // Bytes present but empty also end up here. With no path either, the result is empty and not
    // `tooLarge`, the same as a file that fails to open.
    if (file.path.isEmpty()) return {};
    const QFileInfo info(file.path);
    // A file of exactly `limit` bytes passes: with a limit of 10, size 10 is read and 11 refused.
    if (info.size() > limit) return {{}, true};
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Read one byte past the limit: a file that grew since is still refused.
    QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit) return {{}, true};
    return {bytes, false};
}

FilePicker nativeFilePicker() {
    return [](QWidget* parent, QStringList extensions) -> QCoro::Task<std::optional<PickedFile>> {
        QStringList patterns;
        // {png, jpg} becomes "*.png *.jpg" inside the filter's brackets.
        for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(QStringLiteral("Imagens (%1)").arg(patterns.join(QLatin1Char(' '))));
        // A cancelled dialog ends the wait by going away.
        QObject::connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
        // open() returns at once, so the coroutine suspends at the co_await below instead of
        // blocking here.
        dialog->open();
        std::optional<QString> path = co_await awaitDialog(dialog, &QFileDialog::fileSelected, parent);
        std::optional<PickedFile> picked;
        if (path && !path->isEmpty()) picked = PickedFile{QFileInfo(*path).fileName(), *path, std::nullopt};
        co_return picked;
    };
}

MultiFilePicker nativeMultiFilePicker() {
    return [](QWidget* parent, QStringList extensions) -> QCoro::Task<QList<PickedFile>> {
        QStringList patterns;
        for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(QStringLiteral("Anexos (%1)").arg(patterns.join(QLatin1Char(' '))));
        QObject::connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
        dialog->open();
        std::optional<QStringList> paths = co_await awaitDialog(dialog, &QFileDialog::filesSelected, parent);
        QList<PickedFile> picked;
        // A wait that ended without a selection counts as an empty list.
        for (const QString& path : paths.value_or(QStringList()))
            if (!path.isEmpty()) picked << PickedFile{QFileInfo(path).fileName(), path, std::nullopt};
        co_return picked;
    };
}
