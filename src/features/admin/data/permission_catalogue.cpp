/*
 * Builds the list of rights an administrator can grant and holds the rules for editing them.
 * Definitions come from three sources: a fixed table, the restricted custom bots and the
 * restricted built-in agents. The string key ties it together: permCategory() groups by it,
 * toggledPermissions() switches it in a user's list, and the department rule helpers use the same
 * keys for assistants. The functions keep no state between calls and return new values, leaving
 * the caller's lists and rules unchanged.
 */
#include "features/admin/data/permission_catalogue.h"

#include "features/agents/dornell_agent.h"

#include <QSet>

namespace {

// Each entry gives key, title, description, colour and icon name, in that order. A key added here
// also needs a place in permCategory(), or it lands among the restricted assistants.
QList<PermDef> fixedPermDefs() {
    return {
        {QStringLiteral("avisos"), QStringLiteral("Central de Avisos"),
         QStringLiteral("Criar e gerenciar comunicados para as empresas"), QColor(0xFF0EA5C7),
         QStringLiteral("campaign_outlined")},
        {QStringLiteral("machines"), QStringLiteral("Monitoramento de Máquinas"),
         QStringLiteral("Visualizar métricas e executar comandos remotos nos endpoints"), QColor(0xFF8B5CF6),
         QStringLiteral("monitor_rounded")},
        {QStringLiteral("suggestions"), QStringLiteral("Caixa de Sugestões (TI)"),
         QStringLiteral("Ver e gerenciar as sugestões de melhorias e novos assistentes enviadas"), QColor(0xFFF59E0B),
         QStringLiteral("lightbulb_outline_rounded")},
        {QStringLiteral("approvals"), QStringLiteral("Aprovação de EF (Gestor)"),
         QStringLiteral("Aprovar ou recusar as EFs de novos assistentes da sua área"), QColor(0xFF6B5BD2),
         QStringLiteral("verified_outlined")},
        {QStringLiteral("gente-gestao"), QStringLiteral("Gente & Gestão (bloqueios temporários)"),
         QStringLiteral("Bloquear contas em licença maternidade/paternidade, férias e afastamento — e reativá-las na "
                        "volta. NÃO permite desligamento."),
         QColor(0xFFC62828), QStringLiteral("pause_circle_outline")},
        {QStringLiteral("desligamento"), QStringLiteral("Desligamento de colaborador"),
         QStringLiteral("Desligar: bloqueia, remove de grupos, converte a caixa em compartilhada e revoga a licença. "
                        "Passos sem volta automática."),
         QColor(0xFF8E1B1B), QStringLiteral("no_accounts_outlined")},
        {permissions::kTeam, QStringLiteral("Visão da equipe (gestor)"),
         QStringLiteral("Ver a fila de chamados abertos da própria área: quantos cada pessoa tem, a idade da fila e o "
                        "chamado mais parado"),
         QColor(0xFF2E7D9A), QStringLiteral("groups_outlined")},
        {permissions::kInfraTeam, QStringLiteral("Somente Infra"),
         QStringLiteral("Restringe a Visão da equipe ao time de Infra"), QColor(0xFF2E7D9A),
         QStringLiteral("dns_outlined")},
        {permissions::kSystemsTeam, QStringLiteral("Somente Sistemas"),
         QStringLiteral("Restringe a Visão da equipe ao time de Sistemas"), QColor(0xFF2E7D9A),
         QStringLiteral("terminal_outlined")},
        {QStringLiteral("analista"), QStringLiteral("Analista de suporte"),
         QStringLiteral("Habilita as ferramentas do analista: o Atendimento (chat) e o Chat de Apontamento, a janela "
                        "flutuante do mesmo chat"),
         QColor(0xFF0F9D58), QStringLiteral("headset_mic_outlined")},
    };
}

const QString kLockIcon = QStringLiteral("lock_open_outlined");

}  // namespace

// A built-in agent's right uses its bare id as the key, without the "bot:" prefix of custom bots;
// unrestricted agents get no entry because they need no grant.
QList<PermDef> staticRestrictedBotPerms() {
    QList<PermDef> out;
    for (const DornellAgent& agent : agents::builtInAgents()) {
        if (!agent.restricted) continue;
        out.append({agent.id, QStringLiteral("Assistente: ") + agent.name,
                    QStringLiteral("Acesso ao assistente ") + agent.name + QStringLiteral(" (") + agent.area +
                        QLatin1Char(')'),
                    agent.accent, kLockIcon});
    }
    return out;
}

// The order of the result is fixed rights, then custom bots, then built-in agents.
QList<PermDef> buildPermDefs(const QList<CustomBot>& bots) {
    QList<PermDef> out = fixedPermDefs();
    for (const CustomBot& bot : bots) {
        if (!bot.restricted) continue;
        QString description = QStringLiteral("Acesso ao assistente ") + bot.name;
        if (!bot.role.isEmpty()) description += QStringLiteral(" — ") + bot.role;
        // The prefix keeps custom bots apart from built-in agents: a bot with id "42" gets the key
        // "bot:42", which cannot match an agent whose id is plain "42". fromRgba() keeps the alpha
        // of the stored accent, which the QColor constructor taking a QRgb would ignore.
        out.append({QStringLiteral("bot:") + bot.id, QStringLiteral("Assistente: ") + bot.name, description,
                    QColor::fromRgba(bot.accentColor), kLockIcon});
    }
    out.append(staticRestrictedBotPerms());
    return out;
}

QString permCategory(const QString& key) {
    static const QStringList resources = {QStringLiteral("avisos"), QStringLiteral("machines"),
                                         QStringLiteral("analista")};
    static const QStringList management = {QStringLiteral("gente-gestao"), QStringLiteral("desligamento"),
                                       QStringLiteral("suggestions"),  QStringLiteral("approvals"),
                                       permissions::kTeam,           permissions::kInfraTeam,
                                       permissions::kSystemsTeam};
    if (resources.contains(key)) return permissions::kResources;
    if (management.contains(key)) return permissions::kManagement;
    // Anything not listed above falls here, which is how "bot:42" and the built-in agents' ids are
    // sorted without being named.
    return permissions::kRestricted;
}

// Works on its own copy of the list and returns it. The two team filters exclude each other and
// only narrow kTeam, so the three keys are kept consistent here.
QStringList toggledPermissions(QStringList perms, const QString& key) {
    using namespace permissions;
    if (perms.contains(key)) {
        perms.removeOne(key);
        // The filters mean nothing without the team view, so they go with it: kTeam and
        // kInfraTeam, with kTeam switched off, leave neither.
        if (key == kTeam) {
            perms.removeAll(kInfraTeam);
            perms.removeAll(kSystemsTeam);
        }
        return perms;
    }
    perms.append(key);
    // Switching on one filter drops the other: kTeam and kSystemsTeam plus kInfraTeam become kTeam
    // and kInfraTeam. Adding a filter does not add kTeam itself.
    if (key == kInfraTeam) perms.removeAll(kSystemsTeam);
    if (key == kSystemsTeam) perms.removeAll(kInfraTeam);
    return perms;
}

bool permissionsDiffer(const QStringList& perms, const QStringList& reference) {
    // Compared as sets, so order and repeats do not count: a, b, a equals b, a. A right switched
    // off and on again moves to the end of the list without counting as a change.
    const QSet<QString> working(perms.begin(), perms.end());
    const QSet<QString> stored(reference.begin(), reference.end());
    return working != stored;
}

const QRegularExpression& adminEmailPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\A[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\z)"));
    return pattern;
}

QList<BotTarget> departmentRuleTargets(const QList<CustomBot>& restrictedBots) {
    QList<BotTarget> out;
    for (const DornellAgent& agent : agents::builtInAgents())
        if (agent.restricted) out.append({agent.id, agent.name, agent.accent});
    // Bots are not tested for `restricted` here, unlike in buildPermDefs(), so the caller must
    // pass a list already filtered.
    for (const CustomBot& bot : restrictedBots)
        out.append({QStringLiteral("bot:") + bot.id, bot.name, QColor::fromRgba(bot.accentColor)});
    return out;
}

QStringList offeredDepartments(const QStringList& departments, const QStringList& current) {
    QStringList held;
    // Both sides are lowered, so with "ti" already held, "TI" is not offered again; the names
    // returned keep their own spelling.
    for (const QString& name : current) held.append(name.toLower());
    QStringList out;
    for (const QString& name : departments)
        if (!held.contains(name.toLower())) out.append(name);
    return out;
}

AccessRules withoutDepartment(const AccessRules& rules, const QString& key, const QString& name) {
    QStringList names = rules.departmentsFor(key);
    const QString lowered = name.toLower();
    // Removes every spelling of the name at once: "TI", "ti" and "RH" without "Ti" leave "RH".
    // Removing the last name passes an empty list to withDepartments().
    names.removeIf([&lowered](const QString& n) { return n.toLower() == lowered; });
    return rules.withDepartments(key, names);
}
