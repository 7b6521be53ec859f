#include "features/agents/dornell_agent.h"

#include "core/config/build_settings.h"

namespace agents {

QString tuliWebhookUrl() {
    return QStringLiteral("https://") + QString::fromUtf8(BuildSettings::automationHost) +
           QStringLiteral("/webhook/tuli-v2-consulta");
}

namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }

QList<DornellAgent> makeBuiltIns() {
    DornellAgent zarvo;
    zarvo.id = kZarvo;
    zarvo.name = QStringLiteral("Zarvo");
    zarvo.area = QStringLiteral("Tecnologia da Informação");
    zarvo.description = QStringLiteral("Suporte técnico, infraestrutura e automações.");
    zarvo.greeting = QStringLiteral(
        "Olá! Sou o Zarvo. Posso abrir chamados, diagnosticar problemas e rodar comandos no seu computador. "
        "Por onde começamos?");
    zarvo.category = kOperacoes;
    zarvo.accent = argb(0xFF0EA5C7);
    zarvo.accentDeep = argb(0xFF076986);
    zarvo.bgLight = argb(0xFFF2FBFE);
    zarvo.bgDark = argb(0xFF0A1A22);
    zarvo.tintLight = argb(0xFFE5F5FA);
    zarvo.tintDark = argb(0xFF0F2530);
    zarvo.glyph = AgentGlyphKind::circuit;
    zarvo.suggestions = {QStringLiteral("Reset de senha do Outlook"), QStringLiteral("Status do servidor de arquivos"),
                         QStringLiteral("Instalar VPN"), QStringLiteral("Liberar acesso ao SAP")};
    zarvo.restricted = false;
    zarvo.agentic = true;

    DornellAgent tuli;
    tuli.id = kTuli;
    tuli.name = QStringLiteral("Tuli");
    tuli.area = QStringLiteral("Gente & Gestão");
    tuli.description = QStringLiteral("Descrição de cargo e assuntos de Gente & Gestão.");
    tuli.greeting = QStringLiteral(
        "Olá! Sou a Tuli. Por agora, só consigo te ajudar com a descrição do seu próprio cargo — outros temas "
        "de Gente & Gestão ainda não estão no meu conhecimento. Pergunta do seu jeito, não precisa de uma "
        "frase exata.");
    tuli.category = kEspecializados;
    tuli.accent = argb(0xFFD65C8A);
    tuli.accentDeep = argb(0xFF8F3A5D);
    tuli.bgLight = argb(0xFFFCF1F6);
    tuli.bgDark = argb(0xFF2A1420);
    tuli.tintLight = argb(0xFFF7E1EC);
    tuli.tintDark = argb(0xFF3A1B2A);
    tuli.glyph = AgentGlyphKind::bloom;
    tuli.suggestions = {QStringLiteral("Qual é a descrição do meu cargo"), QStringLiteral("Sobre benefícios"),
                        QStringLiteral("Como tiro férias?")};
    tuli.restricted = true;
    tuli.webhookUrl = tuliWebhookUrl();
    tuli.webhookBacked = true;

    DornellAgent quendra;
    quendra.id = kQuendra;
    quendra.name = QStringLiteral("Quendra");
    quendra.area = QStringLiteral("Pesquisa & Desenvolvimento");
    quendra.description = QStringLiteral("Base documental do P&D e documentos do SGQ.");
    quendra.greeting = QStringLiteral(
        "Olá. Sou o Quendra, assistente de Pesquisa & Desenvolvimento. Respondo a partir da base documental "
        "do departamento — normas, relatórios de ensaio e documentação interna — sempre com os trechos de "
        "origem. Também preparo documentos do SGQ: peça em linguagem natural.");
    quendra.category = kEspecializados;
    quendra.accent = argb(0xFF486581);
    quendra.accentDeep = argb(0xFF243B53);
    quendra.bgLight = argb(0xFFF0F4F8);
    quendra.bgDark = argb(0xFF0C1C2C);
    quendra.tintLight = argb(0xFFE4EBF2);
    quendra.tintDark = argb(0xFF13273A);
    quendra.glyph = AgentGlyphKind::lattice;
    quendra.suggestions = {QStringLiteral("Quais ensaios a norma exige para liberação de lote?"),
                           QStringLiteral("Compare a revisão anterior com a vigente e liste o que mudou"),
                           QStringLiteral("Resuma os desvios registrados no último relatório de auditoria"),
                           QStringLiteral("Que requisitos se aplicam a materiais em contato com vapor?")};
    quendra.restricted = true;

    DornellAgent selka;
    selka.id = kSelka;
    selka.name = QStringLiteral("Selka");
    selka.area = QStringLiteral("Assuntos Regulatórios");
    selka.description = QStringLiteral("ANVISA, registros e conformidade.");
    selka.greeting = QStringLiteral(
        "Olá. Sou a Selka, assistente de Assuntos Regulatórios. Respondo com base na base documental "
        "regulatória do grupo — normas, registros e documentação técnica, sempre citando as fontes.");
    selka.category = kEspecializados;
    selka.accent = argb(0xFF6B5BD2);
    selka.accentDeep = argb(0xFF3F328F);
    selka.bgLight = argb(0xFFF5F3FC);
    selka.bgDark = argb(0xFF16132A);
    selka.tintLight = argb(0xFFE7E2F7);
    selka.tintDark = argb(0xFF221C40);
    selka.glyph = AgentGlyphKind::lattice;
    selka.suggestions = {QStringLiteral("Quais documentos citam a RDC 665?"),
                         QStringLiteral("Requisitos de rotulagem para produto para saúde"),
                         QStringLiteral("Liste os produtos registrados da Farumex"),
                         QStringLiteral("Em quais documentos consta o processo de revalidação?")};
    selka.restricted = true;

    return {zarvo, tuli, quendra, selka};
}

}  // namespace

const QList<DornellAgent>& builtInAgents() {
    static const QList<DornellAgent> table = makeBuiltIns();
    return table;
}

const DornellAgent& agentOrZarvo(const QList<DornellAgent>& list, const QString& id) {
    for (const DornellAgent& agent : list)
        if (agent.id == id) return agent;
    return builtInAgents().first();
}

}  // namespace agents
