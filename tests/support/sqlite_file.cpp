/*
 * Opens a short-lived SQLite connection for each call, runs one statement on it and closes it
 * again. The public functions all go through firstValue(), which reports success apart from the
 * value, so a statement that yields no row still succeeds.
 */
#include "support/sqlite_file.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace {

// Runs the statement and hands back its first column of the first row.
QVariant firstValue(const QString& path, const QString& statement, bool& ok) {
    const QString name = QStringLiteral("test-sqlite-file");
    QVariant out;
    ok = false;
    {
        // The handles live in this block because removeDatabase() needs them gone; otherwise it
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok) qWarning() << "statement failed:" << query.lastError().text();
            if (ok && query.next()) out = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

}  // namespace

bool runOnSqliteFile(const QString& path, const QString& statement) {
    bool ok = false;
    firstValue(path, statement, ok);
    return ok;
}

int countRows(const QString& path, const QString& table) {
    bool ok = false;
    const QVariant count = firstValue(path, QStringLiteral("SELECT count(*) FROM ") + table, ok);
    return ok ? count.toInt() : -1;
}

bool refuseWrites(const QString& path, const QString& table, const QString& operation) {
    // INSERT on notes creates refuse_INSERT_notes. Asking twice for the same pair returns false,
    // as the trigger already exists.
    return runOnSqliteFile(path, QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN"
                                                " SELECT RAISE(ABORT, 'database or disk is full'); END")
                                     .arg(operation, table));
}
