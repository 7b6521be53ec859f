/*
 * Builds the table of built-in assistants and looks assistants up by id. Each built-in is written
 * as one Row, which fromRow() turns into a DornellAgent; tuli then gets its webhook on top. The
 * table is made on the first call of builtInAgents() and handed out by reference from then on.
 * agentOrZarvo() also uses it as the fallback when a list has no match.
 */
#include "features/agents/dornell_agent.h"

#include "core/config/build_settings.h"

namespace agents {

// Only the host comes from the build settings; the scheme and the path are fixed here.
QString tuliWebhookUrl() {
    return QStringLiteral("https://") + QString::fromUtf8(BuildSettings::automationHost) +
           QStringLiteral("/webhook/tuli-v2-consulta");
}

namespace {

// One row of the built-in table; the colours are 0xAARRGGBB.
struct Row {
    // makeBuiltIns() fills these fields by position, so their order must match the rows there: two
    // strings or two colours swapped would still compile.
    QString id, name, area, description, greeting, category;
    // The top byte is alpha: 0xFF0EA5C7 is opaque, with red 0E, green A5 and blue C7.
    QRgb accent, accentDeep, bgLight, bgDark, tintLight, tintDark;
    AgentGlyphKind glyph;
    QStringList suggestions;
    bool restricted;
    bool agentic;
};

// Takes the row by value so that its strings can be moved out. Fields a Row does not have, such as
// the webhook and the photos, keep their defaults.
DornellAgent fromRow(Row row) {
    DornellAgent agent;
    agent.id = std::move(row.id);
    agent.name = std::move(row.name);
    agent.area = std::move(row.area);
    agent.description = std::move(row.description);
    agent.greeting = std::move(row.greeting);
    agent.category = std::move(row.category);
    agent.accent = QColor::fromRgba(row.accent);
    agent.accentDeep = QColor::fromRgba(row.accentDeep);
    agent.bgLight = QColor::fromRgba(row.bgLight);
    agent.bgDark = QColor::fromRgba(row.bgDark);
    agent.tintLight = QColor::fromRgba(row.tintLight);
    agent.tintDark = QColor::fromRgba(row.tintDark);
    agent.glyph = row.glyph;
    agent.suggestions = std::move(row.suggestions);
    agent.restricted = row.restricted;
    agent.agentic = row.agentic;
    return agent;
}

QList<DornellAgent> makeBuiltIns() {
    // The two closing flags of a row are restricted and agentic. Zarvo is the one entry that is
    // unrestricted, and the one that is agentic.
    DornellAgent zarvo = fromRow(Row{
        kZarvo, QStringLiteral("Zarvo"), QStringLiteral("Tecnologia da Informação"),
        QStringLiteral("Suporte técnico, infraestrutura e automações."),
        QStringLiteral("Olá! Sou o Zarvo. Posso abrir chamados, diagnosticar problemas e rodar comandos no seu "
                       "computador. Por onde começamos?"),
        kOperationsCategory, 0xFF0EA5C7, 0xFF076986, 0xFFF2FBFE, 0xFF0A1A22, 0xFFE5F5FA, 0xFF0F2530, AgentGlyphKind::circuit,
        {QStringLiteral("Reset de senha do Outlook"), QStringLiteral("Status do servidor de arquivos"),
         QStringLiteral("Instalar VPN"), QStringLiteral("Liberar acesso ao SAP")},
        false, true});

    DornellAgent tuli = fromRow(Row{
        kTuli, QStringLiteral("Tuli"), QStringLiteral("Gente & Gestão"),
        QStringLiteral("Descrição de cargo e assuntos de Gente & Gestão."),
        QStringLiteral("Olá! Sou a Tuli. Por agora, só consigo te ajudar com a descrição do seu próprio cargo — "
                       "outros temas de Gente & Gestão ainda não estão no meu conhecimento. Pergunta do seu jeito, "
                       "não precisa de uma frase exata."),
        kSpecialisedCategory, 0xFFD65C8A, 0xFF8F3A5D, 0xFFFCF1F6, 0xFF2A1420, 0xFFF7E1EC, 0xFF3A1B2A,
        AgentGlyphKind::bloom,
        {QStringLiteral("Qual é a descrição do meu cargo"), QStringLiteral("Sobre benefícios"),
         QStringLiteral("Como tiro férias?")},
        true, false});
    // Set after fromRow() because a Row has no webhook fields; the other three entries stay
    // without one.
    tuli.webhookUrl = tuliWebhookUrl();
    tuli.webhookBacked = true;

    DornellAgent quendra = fromRow(Row{
        kQuendra, QStringLiteral("Quendra"), QStringLiteral("Pesquisa & Desenvolvimento"),
        QStringLiteral("Base documental do P&D e documentos do SGQ."),
        QStringLiteral("Olá. Sou o Quendra, assistente de Pesquisa & Desenvolvimento. Respondo a partir da base "
                       "documental do departamento — normas, relatórios de ensaio e documentação interna — sempre "
                       "com os trechos de origem. Também preparo documentos do SGQ: peça em linguagem natural."),
        kSpecialisedCategory, 0xFF486581, 0xFF243B53, 0xFFF0F4F8, 0xFF0C1C2C, 0xFFE4EBF2, 0xFF13273A,
        AgentGlyphKind::lattice,
        {QStringLiteral("Quais ensaios a norma exige para liberação de lote?"),
         QStringLiteral("Compare a revisão anterior com a vigente e liste o que mudou"),
         QStringLiteral("Resuma os desvios registrados no último relatório de auditoria"),
         QStringLiteral("Que requisitos se aplicam a materiais em contato com vapor?")},
        true, false});

    // Shares its category, glyph and flags with quendra; the id, the texts and the colours set it
    // apart.
    DornellAgent selka = fromRow(Row{
        kSelka, QStringLiteral("Selka"), QStringLiteral("Assuntos Regulatórios"),
        QStringLiteral("ANVISA, registros e conformidade."),
        QStringLiteral("Olá. Sou a Selka, assistente de Assuntos Regulatórios. Respondo com base na base documental "
                       "regulatória do grupo — normas, registros e documentação técnica, sempre citando as fontes."),
        kSpecialisedCategory, 0xFF6B5BD2, 0xFF3F328F, 0xFFF5F3FC, 0xFF16132A, 0xFFE7E2F7, 0xFF221C40,
        AgentGlyphKind::lattice,
        {QStringLiteral("Quais documentos citam a RDC 665?"),
         QStringLiteral("Requisitos de rotulagem para produto para saúde"),
         QStringLiteral("Liste os produtos registrados da Farumex"),
         QStringLiteral("Em quais documentos consta o processo de revalidação?")},
        true, false});

    // Zarvo must stay first, because agentOrZarvo() falls back to the first entry whatever its id.
    return {zarvo, tuli, quendra, selka};
}

}  // namespace

const QList<DornellAgent>& builtInAgents() {
    // Built once, on the first call; C++ makes other threads that arrive meanwhile wait until it
    // is complete.
    static const QList<DornellAgent> table = makeBuiltIns();
    return table;
}

// With duplicate ids the first match wins. The reference returned may point into `list`, so it
// must not be used after that list is changed or destroyed; do not pass a temporary list and keep
// the result.
const DornellAgent& agentOrZarvo(const QList<DornellAgent>& list, const QString& id) {
    for (const DornellAgent& agent : list)
        if (agent.id == id) return agent;
    // Reached for an empty list as well. This entry belongs to the static table, not to `list`, so
    // it may be an assistant the caller's list does not contain.
    return builtInAgents().first();
}

}  // namespace agents
