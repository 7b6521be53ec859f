#include "app/tessuro_app.h"

#include "app/services.h"
#include "core/http/api_client.h"

#include <QLabel>
#include <QVBoxLayout>

TessuroApp::TessuroApp(Services& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_status(new QLabel(this)) {
    auto* title = new QLabel(QStringLiteral("Tessuro"), this);
    QFont big = title->font();
    big.setPointSize(28);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    m_status->setObjectName(QStringLiteral("serverStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setText(QStringLiteral("Conectando ao servidor…"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(m_status);
    layout->addStretch();
    checkServer();
}

void TessuroApp::checkServer() {
    auto task = [](ApiClient& api) -> QCoro::Task<QString> {
        try {
            const ApiResponse r = co_await api.get(QStringLiteral("/api/version"));
            co_return QStringLiteral("Servidor conectado — versão mais recente %1")
                .arg(lenient::textForm(r.data, "latest", QStringLiteral("?")));
        } catch (const AppError& e) {
            co_return e.message();
        }
    };
    QCoro::connect(task(m_services.apiClient()), this, [this](const QString& text) { m_status->setText(text); });
}
