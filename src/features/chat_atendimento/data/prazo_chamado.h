#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A ticket's deadline against now.
enum class SituacaoPrazo { semPrazo, vencido, venceHoje, emDia };

struct ClassifiedDeadline {
    std::optional<QDateTime> deadline;  // local time
    SituacaoPrazo situation = SituacaoPrazo::semPrazo;
};

// The deadline of "termino_previsto" (YYYY-MM-DD) and "hora_termino_previsto"
// (HH:MM[:SS]; the end of the day without one); none for a day that does not
// exist or a time that carries into another day.
std::optional<QDateTime> lerPrazo(const QString& data, const QString& hora);
ClassifiedDeadline classificarPrazo(const QString& data, const QString& hora, const QDateTime& now);
// The row's badge: "Prazo vencido em 05/03", "Vence hoje 14:30", or empty.
QString rotuloDoPrazo(SituacaoPrazo situation, const std::optional<QDateTime>& deadline);
// The card's sentence: "Vence amanhã, 05/03 às 14:30", "Venceu em … — há 2 dias"…
QString detalheDoPrazo(SituacaoPrazo situation, const std::optional<QDateTime>& deadline, const QDateTime& now);
