#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The service desk: who is an active agent of the help desk, the tickets it
// knows, each agent's portfolio as it is being classified, and what the
// agents sent (messages and screenshots).
struct DevAtendimentoSeed {
    // E-mail (lower case) -> the agent's name in the help desk.
    QHash<QString, QString> agentes;
    // Every ticket by number; "meu" is worked out per user (see below).
    QList<Json> chamados;
    // Number -> e-mail (lower case) of the agent who holds it.
    QHash<qint64, QString> donos;
    // Numbers answered without the key "meu".
    QList<qint64> semMeu;

    // Portfolio: candidates per agent and how many each load classifies.
    QHash<QString, QList<qint64>> candidatos;
    QHash<QString, int> classificados;  // per e-mail, grows with each load
    bool indisponivel = false;
    QString aviso = QStringLiteral("Chamados do Chamadex atualizados a cada consulta.");

    // Uploads above this size are refused with 413.
    qint64 maxImagemBytes = 8 * 1024 * 1024 + 64 * 1024;

    struct Mensagem {
        QString email;
        QString text;
        QString chatId;
    };
    QList<Mensagem> mensagens;
    struct Upload {
        QString email;
        QString field;
        QString fileName;
        QByteArray contentType;
        qint64 size = 0;
        QString url;
    };
    QList<Upload> uploads;
    // The next answers of "mensagem", taken in order (any JSON value); the
    // standard answer when none is left.
    QList<Json> respostas;

    const Json* find(qint64 codigo) const {
        for (const Json& c : chamados)
            if (c.value("codigo", Json()).is_number() && c["codigo"].get<qint64>() == codigo) return &c;
        return nullptr;
    }

    static DevAtendimentoSeed standard() {
        DevAtendimentoSeed seed;
        const QString carolina = QStringLiteral("carolina.menezes@grupodornell.com.br");
        const QString thiago = QStringLiteral("thiago.albuquerque@grupodornell.com.br");
        seed.agentes.insert(carolina, QStringLiteral("Carolina Menezes"));
        seed.agentes.insert(thiago, QStringLiteral("Thiago Albuquerque"));
        const auto chamado = [&](qint64 codigo, const char* titulo, const char* status, const char* solicitante,
                                 const char* termino, const char* hora, QStringList pendencias, const QString& dono) {
            Json c = Json::object();
            c["codigo"] = codigo;
            c["titulo"] = titulo;
            c["status_descricao"] = status;
            c["solicitante"] = solicitante;
            c["prioridade"] = "Alta";
            c["abertura"] = "2026-12-01T08:42:10-03:00";
            c["descricao"] = "<p>Usu&aacute;rio relata que o equipamento n&atilde;o responde.</p><p></p>"
                             "<p>J&aacute; foi reiniciado &amp; o cabo trocado.</p>";
            c["em_aberto"] = true;
            c["termino_previsto"] = termino;
            if (hora) c["hora_termino_previsto"] = hora;
            Json lista = Json::array();
            for (const QString& p : pendencias) lista.push_back(json::fromQString(p));
            c["pendencias_para_encerrar"] = lista;
            c["empresa"] = "Dornell Alimentos";
            c["servico"] = "Suporte a estações";
            c["categoria"] = "Hardware";
            seed.chamados.append(c);
            seed.donos.insert(codigo, dono);
        };
        chamado(212145, "Impressora do 3º andar sem rede", "Em atendimento", "Mariana Lopes", "2026-12-15", "18:00",
                {QStringLiteral("solução"), QStringLiteral("causa raiz")}, carolina);
        chamado(212146, "Notebook não liga após atualização", "Em atendimento", "Paulo Sérgio", "2027-01-20", nullptr,
                {}, carolina);
        chamado(212147, "Acesso à pasta do Financeiro", "Aguardando usuário", "Renata Dias", "2026-12-31", "12:00",
                {}, carolina);
        chamado(212148, "Troca de teclado", "Em atendimento", "", "", nullptr, {}, carolina);
        chamado(212149, "VPN cai a cada 10 minutos", "Em atendimento", "Jorge Amaral", "2027-02-01", "09:00", {},
                carolina);
        chamado(212150, "Monitor piscando", "Em atendimento", "Lúcia Prado", "2027-02-02", nullptr, {}, carolina);
        chamado(212151, "Instalar o leitor de PDF", "Em atendimento", "Tânia Reis", "2027-02-03", nullptr, {},
                carolina);
        chamado(212300, "Servidor de arquivos lento", "Em atendimento", "Diretoria", "2027-01-05", nullptr, {},
                thiago);
        chamado(212301, "Senha do ERP bloqueada", "Em atendimento", "Caio Nunes", "2027-01-06", nullptr, {}, thiago);
        chamado(212400, "Cadastro de novo colaborador", "Novo", "Recursos Humanos", "2027-01-07", nullptr, {}, {});
        seed.semMeu.append(212400);
        // Carolina's portfolio: ten candidates, seven hers, classified five at a time.
        seed.candidatos.insert(carolina, {212145, 212300, 212146, 212147, 212400, 212148, 212301, 212149, 212150,
                                          212151});
        seed.candidatos.insert(thiago, {212300, 212301});
        return seed;
    }
};
