/*
 * Keeps conversations and their messages in one SQLite file, filed under email, agent and chat id.
 * Reads and writes first pass through ensureOpen, which opens the file, prepares the tables and
 * moves values from the preferences over. When that fails, reads give an empty list and writes
 * throw. A failed statement raises SqlFailure; reads and writes catch it and pass it to
 * noteFailure, which renames a damaged file so that the next call starts a new one. Writes land in
 * SQLite's log first, and wrote() decides when the log is copied into the main file.
 */
#include "features/conversations/local_chat_store.h"

#include "core/json.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/preferences.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

const QString LocalChatStore::kFileName = QStringLiteral("conversations.sqlite");

namespace {

// Doubles as a mark: append replaces a title equal to this text once a user's message offers a
// better one.
const QString kUntitled = QStringLiteral("Nova conversa");
const QString kWriteFailed =
    QStringLiteral("Não foi possível salvar a conversa neste computador. Verifique se há espaço livre no disco.");
const QString kDeleteFailed = QStringLiteral("Não foi possível apagar a conversa deste computador.");
// A row of this name in store_facts tells importPreferences that the move is done; its value, a
// time, is not read.
const QString kImportedFact = QStringLiteral("preferences imported");

// These must match the keys already in the preferences: the import searches by them, and a changed
// prefix would leave the stored conversations unfound.
const QString kMessagesPrefix = QStringLiteral("lchat_msg_");
const QString kIndexPrefix = QStringLiteral("lchat_idx_");
const QString kAgentsPrefix = QStringLiteral("lchat_agents_");

// A statement that failed; caught at the edge of each call.
struct SqlFailure {
    QSqlError error;
};

// Forward-only results can be read once, front to back, which spares Qt from keeping the rows
// already passed. Callers bind their values in the order of the question marks.
QSqlQuery prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw SqlFailure{query.lastError()};
    return query;
}

void run(QSqlQuery& query) {
    if (!query.exec()) throw SqlFailure{query.lastError()};
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query = prepared(db, sql);
    run(query);
}

// SQLITE_CORRUPT and SQLITE_NOTADB: the file is not a database any more.
bool isDamage(const QSqlError& error) {
    // The low byte holds the primary code. The extended code 267, for instance, is 256 + 11, so
    // the mask gives 11 and it counts as damage. An error without a number reads as 0 and does
    // not.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 11 || code == 26;
}

// "ts" when it is a number; anything else counts as the oldest possible, so
// one damaged entry never hides the others.
qint64 timestampOf(const Json& entry) { return lenient::integer(entry, "ts", 0); }

QString idOf(const Json& entry) { return lenient::textForm(entry, "id"); }

// A missing, empty, unreadable or non-list value reads as an empty list;
// items that are not objects (or, for the agents list, not texts) are dropped.
Json readList(const Preferences& preferences, const QString& key, bool objects = true) {
    Json out = Json::array();
    const std::optional<QString> stored = preferences.value(key);
    if (!stored || stored->isEmpty()) return out;
    std::optional<Json> parsed = json::parse(stored->toUtf8());
    if (!parsed || !parsed->is_array()) return out;
    // Items are moved out of the parsed copy in their order; the stored value stays as it was.
    for (Json& item : *parsed)
        if (objects ? item.is_object() : item.is_string()) out.push_back(std::move(item));
    return out;
}

QString connectionName() {
    // Qt files connections by name for the whole process, so two stores under one name would get
    // in each other's way. The atomic counter keeps the names distinct even across threads.
    static std::atomic<int> next{0};
    return QStringLiteral("local-chat-store-") + QString::number(next++);
}

// Rolls back on the way out unless committed.
class Transaction {
public:
    // When the start fails the constructor throws, so the destructor does not run and nothing is
    // rolled back.
    explicit Transaction(QSqlDatabase& db) : m_db(db) {
        if (!m_db.transaction()) throw SqlFailure{m_db.lastError()};
    }
    ~Transaction() {
        if (!m_done) m_db.rollback();
    }
    void commit() {
        if (!m_db.commit()) throw SqlFailure{m_db.lastError()};
        // Set only after a commit that worked, so a failed one is still rolled back by the
        // destructor.
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

}  // namespace

LocalChatStore::LocalChatStore(QString folder, Preferences& preferences, const Clock& clock,
                               std::chrono::milliseconds idleCheckpoint, qint64 walCheckpointBytes)
    : m_folder(std::move(folder)),
      m_connection(connectionName()),
      m_preferences(preferences),
      m_clock(clock),
      m_walCheckpointBytes(walCheckpointBytes) {
    // Each start() begins the wait anew, so a run of quick writes puts the checkpoint off until
    // they pause.
    m_idleCheckpoint.setSingleShot(true);
    m_idleCheckpoint.setInterval(idleCheckpoint);
    // PASSIVE copies what it can without waiting for other readers or writers.
    QObject::connect(&m_idleCheckpoint, &QTimer::timeout, [this] { checkpoint(QStringLiteral("PASSIVE")); });
    // A failure is only logged; the store still exists, and later reads and writes try to open it
    // again.
    ensureOpen();
}

LocalChatStore::~LocalChatStore() {
    m_idleCheckpoint.stop();
    // Leaves an empty log behind, should another process still hold the file.
    checkpoint(QStringLiteral("TRUNCATE"));
    m_db.close();
    // removeDatabase expects that no QSqlDatabase object still holds the connection, so the member
    // is emptied first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// Email "a@b", agent "rh" and chat "7" give "lchat_msg_a@b_rh_7".
QString LocalChatStore::messagesKey(const QString& email, const QString& agentId, const QString& chatId) {
    return kMessagesPrefix + email + u'_' + agentId + u'_' + chatId;
}

// With an empty agentId the key ends in the underscore, which makes it the prefix of all indexes
// of that email; importPreferences uses it so.
QString LocalChatStore::indexKey(const QString& email, const QString& agentId) {
    return kIndexPrefix + email + u'_' + agentId;
}

QString LocalChatStore::agentsKey(const QString& email) { return kAgentsPrefix + email; }

QString LocalChatStore::titleFrom(const QString& text) {
    // Line breaks and runs of blanks become single spaces and the ends are trimmed. A text of
    // blanks alone gives an empty title, which append takes as no title.
    const QString flat = text.simplified();
    // Counted in characters, not UTF-16 units, so a cut never lands inside a pair.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        // Were the limit 3, "abcd" would reach i = 3 with three characters counted and come back
        // as "abc…", while "abc" would end the loop first and come back whole.
        if (characters == kTitleLength) return flat.left(i) + QStringLiteral("…");
        // A pair takes two places but counts once: i moves on by two while characters grows by
        // one. A lone surrogate counts as one character.
        if (flat.at(i).isHighSurrogate() && i + 1 < flat.size() && flat.at(i + 1).isLowSurrogate()) ++i;
        ++characters;
    }
    return flat;
}

// ---- opening

bool LocalChatStore::ensureOpen() const {
    // A failed attempt leaves m_open false, so the next call starts over from here.
    if (m_open) return true;
    if (!PrivateFiles::makeFolder(m_folder)) {
        qCWarning(lcApp) << "local conversations: cannot make the folder" << m_folder;
        return false;
    }
    QSqlError failure;
    if (openOnce(failure)) return true;
    // Only damage earns a second try, and just one. Other failures, such as a file held by another
    // process, leave the file where it is.
    if (isDamage(failure)) {
        setAsideDamagedFile();
        if (openOnce(failure)) return true;
    }
    qCWarning(lcApp) << "local conversations: cannot open the database:" << failure.text();
    return false;
}

bool LocalChatStore::openOnce(QSqlError& failure) const {
    // Adding a name that exists would replace its connection, so a second attempt reuses the first
    // one.
    if (!QSqlDatabase::contains(m_connection)) QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // The false keeps Qt from opening the connection here, as the file name and options have to be
    // set before that.
    m_db = QSqlDatabase::database(m_connection, false);
    m_db.setDatabaseName(QDir(m_folder).filePath(kFileName));
    // Another process of the program (the ball) may hold the file for a moment.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
    if (!m_db.isValid()) {
        failure = m_db.lastError();
        return false;
    }
    // Made here, closed to others, so the log and index files SQLite makes
    // beside it take its mode; any left open by an earlier version close too.
    const QString path = QDir(m_folder).filePath(kFileName);
    PrivateFiles::ensureFile(path);
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) PrivateFiles::closeFile(path + suffix);
    if (!m_db.open()) {
        failure = m_db.lastError();
        m_db.close();
        return false;
    }
    try {
        // SQLite can open a file that is not a database and notice only at the first statement, so
        // damage may show up here rather than at open().
        prepareSchema();
    } catch (const SqlFailure& f) {
        failure = f.error;
        m_db.close();
        return false;
    }
    // Set before the import because the tables are ready: a failed import is logged and the store
    // still serves new conversations.
    m_open = true;
    try {
        importPreferences();
    } catch (const SqlFailure& f) {
        // The preferences keep the values; the next start tries again.
        qCWarning(lcApp) << "local conversations: cannot move the earlier values over:" << f.error.text();
    }
    return true;
}

// Runs at each opening. The journal mode stays with the file, but the other settings belong to
// this connection and must be made again; the CREATE statements leave existing tables as they are.
void LocalChatStore::prepareSchema() const {
    run(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode a commit then writes the log without waiting for the disk;
    // a power cut may lose the last messages, never the file.
    run(m_db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // SQLite leaves this off unless told otherwise. Without it ON DELETE CASCADE does nothing, and
    // deleted or evicted conversations would leave their messages behind.
    run(m_db, QStringLiteral("PRAGMA foreign_keys=ON"));
    // Turns off SQLite's own checkpoints after a commit; wrote() and the idle timer take their
    // place. Without those two the log would grow until the store is closed.
    run(m_db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    // Once checkpointed, the log file is cut back to this on the next commit,
    // so its size tells how much is waiting.
    run(m_db, QStringLiteral("PRAGMA journal_size_limit=%1").arg(m_walCheckpointBytes / 2));
    // UNIQUE allows one row per email, agent and chat, and its index serves the lookups by those
    // three. The ts column holds milliseconds and orders both the lists and the eviction.
    run(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS conversations ("
                             " id INTEGER PRIMARY KEY,"  // grows: the order conversations were started
                             " email TEXT NOT NULL, agent TEXT NOT NULL, chat TEXT NOT NULL,"
                             " title TEXT NOT NULL, ts INTEGER NOT NULL,"
                             " UNIQUE (email, agent, chat))"));
    // Messages carry no time. A new id is one above the largest in the table, so within a
    // conversation a later message has the higher id, and both reading and trimming rely on that.
    run(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS messages ("
                             " id INTEGER PRIMARY KEY,"
                             " conversation INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
                             " role TEXT NOT NULL, content TEXT NOT NULL)"));
    // Lets the ordered read, the trim and the cascade find a conversation's messages without going
    // through the whole table.
    run(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS messages_of_conversation ON messages (conversation, id)"));
    run(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS store_facts (name TEXT PRIMARY KEY, value TEXT NOT NULL)"));
}

void LocalChatStore::setAsideDamagedFile() const {
    // The connection has to let go of the file first; renaming a file that is still open can fail
    // on Windows.
    m_db.close();
    const QDir folder(m_folder);
    const QString path = folder.filePath(kFileName);
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // The stamp counts whole seconds, so a name already taken gets "-2", then "-3", until one is
    // free.
    for (int n = 2; QFile::exists(aside); ++n) aside = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // When the rename fails the log and index files stay as well, since they belong to the file
    // that stayed.
    if (!QFile::rename(path, aside)) {
        qCWarning(lcApp) << "local conversations: the database is damaged and cannot be set aside:" << path;
        return;
    }
    // The log and index files belong to the damaged file, not to the new one.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(path + suffix)) QFile::rename(path + suffix, aside + suffix);
    qCWarning(lcApp) << "local conversations: the database was damaged; set aside as" << aside
                     << "and a new one started";
}

// Moves the conversations over once per database file. The rows and the mark that they are in go
// into one transaction, and the old keys are removed after it, so a run cut short loses nothing:
// either the keys are still there or the mark is.
void LocalChatStore::importPreferences() const {
    QStringList earlier;
    for (const QString& prefix : {kMessagesPrefix, kIndexPrefix, kAgentsPrefix})
        earlier << m_preferences.keysStartingWith(prefix);

    QSqlQuery fact = prepared(m_db, QStringLiteral("SELECT value FROM store_facts WHERE name = ?"));
    fact.addBindValue(kImportedFact);
    run(fact);
    const bool imported = fact.next();
    // Ends the read, so it is not still open while the transaction below writes.
    fact.finish();
    if (imported) {
        // Moved over already; only the removal was cut short.
        if (!earlier.isEmpty()) m_preferences.removeKeys(earlier);
        return;
    }

    Transaction transaction(m_db);
    // Both inserts are prepared once, then bound and run again for each row.
    QSqlQuery addConversation = prepared(
        m_db, QStringLiteral("INSERT INTO conversations (email, agent, chat, title, ts) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery addMessage =
        prepared(m_db, QStringLiteral("INSERT INTO messages (conversation, role, content) VALUES (?, ?, ?)"));
    // fromHistory asks for a time, but the messages table does not store one; the mark at the end
    // does.
    const QDateTime now = m_clock.now();
    for (const QString& key : m_preferences.keysStartingWith(kAgentsPrefix)) {
        const QString email = key.mid(kAgentsPrefix.size());
        // The agents list in its order, then any index it missed.
        QStringList agents;
        for (const Json& agent : readList(m_preferences, key, false)) {
            // With false, readList lets only texts through, so get_ref meets no other type.
            const QString id = json::toQString(agent.get_ref<const std::string&>());
            if (!agents.contains(id)) agents << id;
        }
        const QString indexPrefix = indexKey(email, QString());
        for (const QString& index : m_preferences.keysStartingWith(indexPrefix)) {
            // What follows the prefix is the agent: "lchat_idx_a@b_rh" without "lchat_idx_a@b_"
            // leaves "rh".
            const QString id = index.mid(indexPrefix.size());
            if (!agents.contains(id)) agents << id;
        }
        for (const QString& agentId : agents) {
            // Begun anew for each agent, as two agents may share a chat id. Within one agent a
            // repeated id would break the UNIQUE rule and roll back the whole import.
            QSet<QString> seen;
            for (const Json& entry : readList(m_preferences, indexKey(email, agentId))) {
                // An entry without an id could never be opened; a repeated id is the same conversation.
                if (!lenient::has(entry, "id")) continue;
                const QString chatId = idOf(entry);
                if (seen.contains(chatId)) continue;
                seen.insert(chatId);
                const QString title = lenient::textForm(entry, "title");
                addConversation.addBindValue(email);
                addConversation.addBindValue(agentId);
                addConversation.addBindValue(chatId);
                addConversation.addBindValue(title.isEmpty() ? kUntitled : title);
                addConversation.addBindValue(timestampOf(entry));
                run(addConversation);
                const QVariant conversation = addConversation.lastInsertId();
                const Json list = readList(m_preferences, messagesKey(email, agentId, chatId));
                // Keeps the newest messages: were the limit 100, a list of 130 would skip 30, and
                // one of 80 would give -20, raised to 0. The size is made signed first, since an
                // unsigned difference would wrap round.
                const qsizetype skip = std::max<qsizetype>(0, qsizetype(list.size()) - kMaxMessages);
                for (qsizetype i = skip; i < qsizetype(list.size()); ++i) {
                    const ChatMessage message = ChatMessage::fromHistory(list.at(size_t(i)), now);
                    addMessage.addBindValue(conversation);
                    // Only these two words are stored, and messages() tells the roles apart by
                    // "bot".
                    addMessage.addBindValue(message.role == ChatRole::user ? QStringLiteral("user") : QStringLiteral("bot"));
                    addMessage.addBindValue(message.text);
                    run(addMessage);
                }
            }
        }
    }
    QSqlQuery done = prepared(m_db, QStringLiteral("INSERT INTO store_facts (name, value) VALUES (?, ?)"));
    done.addBindValue(kImportedFact);
    done.addBindValue(now.toString(Qt::ISODate));
    run(done);
    // The statements are let go first, so none is still under way at the commit.
    addConversation.finish();
    addMessage.finish();
    done.finish();
    transaction.commit();
    // The import does not go through wrote(), so it starts the wait for a checkpoint itself.
    m_idleCheckpoint.start();
    if (!earlier.isEmpty()) {
        m_preferences.removeKeys(earlier);
        qCInfo(lcApp) << "local conversations: moved" << earlier.size() << "preferences values into the database";
    }
}

// The caller's try block has ended by now, so its queries and transaction are gone and the
// connection can be closed. After damage the current call still fails, but clearing m_open makes
// the next one open a new file.
void LocalChatStore::noteFailure(const QSqlError& error, const char* what) const {
    qCWarning(lcApp) << "local conversations:" << what << "failed:" << error.text();
    if (isDamage(error)) {
        setAsideDamagedFile();
        m_open = false;
    }
}

// ---- writing

void LocalChatStore::append(const QString& agentId, const QString& chatId, ChatRole role, const QString& text,
                            const QString& email) {
    if (!ensureOpen()) throw AppError(kWriteFailed);
    const bool fromUser = role == ChatRole::user;
    // Only the user's words name a conversation; for an answer this stays empty.
    const QString madeTitle = fromUser ? titleFrom(text) : QString();
    const qint64 now = m_clock.nowMs();
    try {
        // Conversation, message, eviction and trim succeed or fail together, so a failed save
        // leaves no conversation without its message.
        Transaction transaction(m_db);
        QSqlQuery find = prepared(
            m_db, QStringLiteral("SELECT id, title FROM conversations WHERE email = ? AND agent = ? AND chat = ?"));
        find.addBindValue(email);
        find.addBindValue(agentId);
        find.addBindValue(chatId);
        run(find);
        // Stays invalid when no row is found, which is how the new conversation is told from the
        // existing one below.
        QVariant conversation;
        QString title;
        if (find.next()) {
            conversation = find.value(0);
            title = find.value(1).toString();
        }
        find.finish();

        if (conversation.isValid()) {
            // The first user's message with any text gives the title, and later ones do not change
            // it.
            if (!madeTitle.isEmpty() && (title.isEmpty() || title == kUntitled)) title = madeTitle;
            QSqlQuery touch = prepared(m_db, QStringLiteral("UPDATE conversations SET ts = ?, title = ? WHERE id = ?"));
            // An answer renews the time as well, so it too moves the conversation to the top of
            // the lists.
            touch.addBindValue(now);
            touch.addBindValue(title);
            touch.addBindValue(conversation);
            run(touch);
        } else {
            QSqlQuery add = prepared(
                m_db, QStringLiteral("INSERT INTO conversations (email, agent, chat, title, ts) VALUES (?, ?, ?, ?, ?)"));
            add.addBindValue(email);
            add.addBindValue(agentId);
            add.addBindValue(chatId);
            add.addBindValue(madeTitle.isEmpty() ? kUntitled : madeTitle);
            add.addBindValue(now);
            run(add);
            conversation = add.lastInsertId();
            QSqlQuery count =
                prepared(m_db, QStringLiteral("SELECT count(*) FROM conversations WHERE email = ? AND agent = ?"));
            count.addBindValue(email);
            count.addBindValue(agentId);
            run(count);
            // The row just added is counted: were the limit 50, a count of 51 gives 1. It can be
            // more after an import, which sets no limit on conversations.
            const qint64 excess = count.next() ? count.value(0).toLongLong() - kMaxConversations : 0;
            count.finish();
            if (excess > 0) {
                // The conversation whose last message is oldest goes, never the one just started;
                // equally old ones go in the order they were started.
                QSqlQuery evict = prepared(
                    m_db, QStringLiteral("DELETE FROM conversations WHERE id IN ("
                                         " SELECT id FROM conversations WHERE email = ? AND agent = ? AND id <> ?"
                                         " ORDER BY ts, id LIMIT ?)"));
                evict.addBindValue(email);
                evict.addBindValue(agentId);
                evict.addBindValue(conversation);
                evict.addBindValue(excess);
                run(evict);
            }
        }

        QSqlQuery add = prepared(m_db, QStringLiteral("INSERT INTO messages (conversation, role, content) VALUES (?, ?, ?)"));
        add.addBindValue(conversation);
        add.addBindValue(fromUser ? QStringLiteral("user") : QStringLiteral("bot"));
        add.addBindValue(text);
        run(add);
        // Were the limit 3, ids 9, 7, 5 and 4 would put 4 at offset 3, so 4 and anything below it
        // goes and three stay. With three or fewer the inner SELECT finds no row, the comparison
        // is with null, and nothing is deleted.
        QSqlQuery trim = prepared(m_db, QStringLiteral("DELETE FROM messages WHERE conversation = ? AND id <= ("
                                                      " SELECT id FROM messages WHERE conversation = ?"
                                                      " ORDER BY id DESC LIMIT 1 OFFSET ?)"));
        trim.addBindValue(conversation);
        trim.addBindValue(conversation);
        trim.addBindValue(kMaxMessages);
        run(trim);
        transaction.commit();
    } catch (const SqlFailure& f) {
        noteFailure(f.error, "saving a message");
        throw AppError(kWriteFailed);
    }
    // Stands outside the try because the message is already committed: a checkpoint that fails
    // must not report it as unsaved.
    wrote();
}

void LocalChatStore::deleteChat(const QString& email, const QString& agentId, const QString& chatId) {
    if (!ensureOpen()) throw AppError(kDeleteFailed);
    try {
        // The messages go with it (ON DELETE CASCADE).
        QSqlQuery drop =
            prepared(m_db, QStringLiteral("DELETE FROM conversations WHERE email = ? AND agent = ? AND chat = ?"));
        drop.addBindValue(email);
        drop.addBindValue(agentId);
        drop.addBindValue(chatId);
        // Matching no row is not an error, so deleting an unknown conversation ends quietly. A
        // single statement commits by itself and needs no Transaction.
        run(drop);
    } catch (const SqlFailure& f) {
        noteFailure(f.error, "deleting a conversation");
        throw AppError(kDeleteFailed);
    }
    wrote();
}

void LocalChatStore::wrote() {
    const QString log = QDir(m_folder).filePath(kFileName) + QStringLiteral("-wal");
    // A missing log has size 0 and counts as small. Below the threshold the copying waits for a
    // pause in the writes; from the threshold on it is done at once.
    if (QFileInfo(log).size() < m_walCheckpointBytes) {
        m_idleCheckpoint.start();
        return;
    }
    // The checkpoint below does the timer's work, so the wait is called off.
    m_idleCheckpoint.stop();
    checkpoint(QStringLiteral("PASSIVE"));
}

void LocalChatStore::checkpoint(const QString& mode) const {
    // The destructor calls this even if the file was never opened.
    if (!m_open) return;
    try {
        run(m_db, QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(mode));
    } catch (const SqlFailure& f) {
        // What is left stays in the log; the next checkpoint takes it.
        qCWarning(lcApp) << "local conversations: checkpoint failed:" << f.error.text();
    }
}

// ---- reading

QList<ChatMessage> LocalChatStore::messages(const QString& email, const QString& agentId,
                                            const QString& chatId) const {
    QList<ChatMessage> out;
    if (!ensureOpen()) return out;
    try {
        QSqlQuery read = prepared(m_db, QStringLiteral("SELECT m.role, m.content FROM messages m"
                                                      " JOIN conversations c ON c.id = m.conversation"
                                                      " WHERE c.email = ? AND c.agent = ? AND c.chat = ?"
                                                      " ORDER BY m.id"));
        read.addBindValue(email);
        read.addBindValue(agentId);
        read.addBindValue(chatId);
        run(read);
        // No time is stored with a message, so all of them get the time of this read.
        const QDateTime now = m_clock.now();
        while (read.next())
            out.append(ChatMessage(read.value(0).toString() == QLatin1String("bot") ? ChatRole::agent : ChatRole::user,
                                   read.value(1).toString(), now));
    } catch (const SqlFailure& f) {
        // Reads do not throw: the failure is logged and the caller gets an empty list, the same as
        // for an unknown conversation.
        noteFailure(f.error, "reading a conversation");
        out.clear();
    }
    return out;
}

// A null agentId asks for the conversations of all the email's agents. Both queries put the latest
// ts first and, where it is equal, the conversation started earlier.
QList<ChatSummary> LocalChatStore::listed(const QString& email, const QString* agentId) const {
    QList<ChatSummary> out;
    if (!ensureOpen()) return out;
    try {
        QSqlQuery read = prepared(m_db, agentId ? QStringLiteral("SELECT chat, title, agent FROM conversations"
                                                                " WHERE email = ? AND agent = ? ORDER BY ts DESC, id")
                                                : QStringLiteral("SELECT chat, title, agent FROM conversations"
                                                                " WHERE email = ? ORDER BY ts DESC, id"));
        read.addBindValue(email);
        // Bound only when the chosen query has a second question mark; a value too many would make
        // exec fail.
        if (agentId) read.addBindValue(*agentId);
        run(read);
        while (read.next()) {
            const QString title = read.value(1).toString();
            out.append(ChatSummary{read.value(0).toString(), title.isEmpty() ? kUntitled : title,
                                   read.value(2).toString()});
        }
    } catch (const SqlFailure& f) {
        noteFailure(f.error, "listing conversations");
        out.clear();
    }
    return out;
}

QList<ChatSummary> LocalChatStore::chats(const QString& email, const QString& agentId) const {
    return listed(email, &agentId);
}

QList<ChatSummary> LocalChatStore::allChats(const QString& email) const { return listed(email, nullptr); }
