#include "support/signed_in_fixture.h"

#include "core/auth/auth_controller.h"
#include "core/auth/msal_service.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>

namespace {
// Cancelled requests unwind at once; the inventory script takes a moment.
constexpr std::chrono::milliseconds kStoppedTasksLimit{5000};
}  // namespace

SignedInFixture::SignedInFixture(const QHash<QString, QString>& config) : m_server(std::make_unique<DevServer>()) {
    m_ready = m_server->listen() != 0 && m_server->listenTls() != 0;
    const QString tls = m_server->tlsBaseUrl().toString();
    // The assistants too, so that a session's start reaches this stand-in and no other.
    QHash<QString, QString> values{
        {QStringLiteral("API_BASE_URL"), m_server->baseUrl().toString()},
        {QStringLiteral("SELKA_API_BASE_URL"), tls + QStringLiteral("/selka")},
        {QStringLiteral("QUENDRA_API_BASE_URL"), tls + QStringLiteral("/quendra")},
    };
    values.insert(config);
    Config::set(values);
    m_fakes = std::make_unique<FakePlatform>();
    m_services = std::make_unique<Services>(m_fakes->services());
    answerDialogAs(kAdmin);
}

SignedInFixture::~SignedInFixture() {
    m_services.reset();
    // What the container's end cancelled unwinds, and a sign-in's inventory
    // script ends, before the fakes and the stand-in they may still read go.
    waitForDetachedTasks(kStoppedTasksLimit);
    // Widgets and replies the container let go of with deleteLater().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fakes.reset();
    m_server.reset();
    Config::set({});
}

AuthController& SignedInFixture::auth() { return m_services->authController(); }

void SignedInFixture::useTray(TrayService& tray) {
    m_services = std::make_unique<Services>(m_fakes->services(), &tray);
    answerDialogAs(m_dialogAccount);
}

void SignedInFixture::answerDialogAs(const QString& email) {
    m_dialogAccount = email;
    QString token;
    if (!email.isEmpty()) {
        token = QStringLiteral("ms-at-%1").arg(email);
        m_server->seed().msAccessTokens.insert(token, email);
    }
    m_services->msalService().setInteractiveFlow([this, token](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
        ++m_dialogs;
        if (token.isEmpty()) co_return std::nullopt;
        co_return MsTokens{token, QStringLiteral("ms-id-") + token, std::nullopt};
    });
}

bool SignedInFixture::signIn(const QString& email) {
    answerDialogAs(email);
    return runTask(auth().signIn(nullptr)) && auth().state().user;
}

QString SignedInFixture::storeSession(const QString& email) {
    const QString token = QStringLiteral("session-%1").arg(++m_sessions);
    m_server->seed().sessions.insert(token, email);
    m_fakes->secureStore->values.insert(QString::fromLatin1(ApiClient::kTokenKey), token);
    return token;
}

bool SignedInFixture::signInSilently(const QString& email) {
    storeSession(email);
    return runTask(auth().bootstrap()) && auth().state().user;
}
